#pragma once

// A repository of one committed file for the working-tree actions, built with real git and
// fixed dates, with a home folder, a configuration and a git operation log of its own.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "remote_actions/remote_fixture.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

class WorkingTreeRepositoryTest : public IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(repo());
    git(repo(), {"init", "-q", "-b", "main"});
    git(repo(), {"config", "user.name", "Working Tree Tester"});
    git(repo(), {"config", "user.email", "tester@example.invalid"});
    write_file(repo() / "a.txt", "one\ntwo\nthree\n");
    git(repo(), {"add", "a.txt"});
    git(repo(), {"commit", "-q", "-m", "first"});
  }
  // A fixture git run that must succeed: its standard output, the last line feed dropped.
  static std::string git(const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments) {
    ProgramResult run = git_in(folder, arguments);
    EXPECT_EQ(run.exit_status, 0) << ::testing::PrintToString(arguments) << "\n" << run.err;
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run.out;
  }
  std::string git(const std::vector<std::string>& arguments) const {
    return git(repo(), arguments);
  }

  std::filesystem::path repo() const { return work_ / "repo"; }
  std::filesystem::path canonical_repo() const { return std::filesystem::canonical(repo()); }
  void write(const std::string& path, const std::string& content) const {
    std::filesystem::create_directories((repo() / path).parent_path());
    write_file(repo() / path, content);
  }
  void hook(const std::string& name, const std::string& body) const {
    write_script(repo() / ".git" / "hooks" / name, body);
  }
  std::vector<GitOperationLogEntry> log_entries() const {
    flush_git_operation_log();
    return read_git_operation_log(canonical_repo());
  }
};

}  // namespace vellumark::testing
