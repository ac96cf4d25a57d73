/*
 * Gives inspection tests a fresh repository in a temporary directory and short helpers to run git
 * in it. SetUp runs "git init" before each test body, and a derived fixture with its own SetUp has
 * to call this one first, since the helpers need the repository.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark::testing {

// A repository built with real git, fixed dates and an isolated configuration.
class InspectionFixture : public ::testing::Test {
 protected:
  void SetUp() override { git({"init", "-q"}); }

  std::string git(const std::vector<std::string>& arguments) {
    return git_ok_raw(repo(), arguments);
  }
  // Writes the files, stages everything and commits; the new commit's full id.
  std::string commit(const std::string& message,
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
    // Files not named here stay as they are in the working tree, and with no files at all the
    // commit is still made, because empty commits are allowed.
    for (const auto& [name, bytes] : files) {
      std::filesystem::create_directories((repo() / name).parent_path());
      write_file(repo() / name, bytes);
    }
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
    return head();
  }
  std::string head() { return rev_parse("HEAD"); }
  std::string rev_parse(const std::string& revision) {
    // Git ends the id with a line feed, which would spoil comparisons and later arguments.
    std::string out = git({"rev-parse", revision});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void configure(const std::string& name, const std::string& value) {
    git({"config", name, value});
  }
  const std::filesystem::path& repo() const { return work_.path(); }

  IsolatedGitEnvironment environment_;
  TempDir work_;
};

}  // namespace vellumark::testing
