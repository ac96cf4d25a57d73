#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/inspection/diff_parser.h"
#include "working_tree/differential_harness.h"
#include "working_tree/status_fixtures.h"

namespace vellumark::testing {

// A repository of its own under an isolated HOME, built commit by commit with real git.
class PatchRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo_ = root_.path() / "repo";
    std::filesystem::create_directories(repo_);
    git_ok_printed(repo_, {"init", "-q"});
  }

  void write(const std::string& path, const std::string& content) {
    std::filesystem::create_directories((repo_ / path).parent_path());
    write_file(repo_ / path, content);
  }
  // Stages everything and commits; the new commit's full id.
  std::string commit(const std::string& message) {
    git_ok_printed(repo_, {"add", "-A"});
    git_ok_printed(repo_, {"commit", "-q", "--allow-empty", "-m", message});
    return rev("HEAD");
  }
  std::string rev(const std::string& revision) {
    std::string id = git_ok_printed(repo_, {"rev-parse", revision});
    id.erase(id.find_last_not_of('\n') + 1);
    return id;
  }

  IsolatedGitEnvironment environment_;
  TempDir root_;
  std::filesystem::path repo_;
};

// "n\n" for every n from first to last.
inline std::string numbered_lines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\n";
  return text;
}

inline std::vector<std::string> contents_of_kind(const std::vector<PatchLine>& lines,
                                                 PatchLineKind kind) {
  std::vector<std::string> out;
  for (const PatchLine& line : lines) {
    if (line.kind == kind) out.push_back(line.content);
  }
  return out;
}

}  // namespace vellumark::testing
