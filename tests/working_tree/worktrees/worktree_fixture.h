#pragma once

// A repository with a main worktree on "main" and a linked worktree "linked" on "feature", a
// local bare remote "origin" reached by path, and a settings store of its own. Built with real
// git and fixed dates, in a home folder of its own.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote_actions/remote_fixture.h"
#include "repository/repository_settings.h"
#include "support/fault_git.h"

namespace vellumark::testing {

class WorktreeTest : public IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(repo());
    git_ok(repo(), {"init", "-q", "-b", "main"});
    git_ok(repo(), {"config", "user.name", "Worktree Tester"});
    git_ok(repo(), {"config", "user.email", "worktrees@example.invalid"});
    write_file(repo() / "a.txt", "one\n");
    write_file(repo() / "b.txt", "bee\n");
    write_file(repo() / ".gitignore", "*.log\nbuild/\n");
    git_ok(repo(), {"add", "."});
    git_ok(repo(), {"commit", "-q", "-m", "first"});
    git_ok(repo(), {"branch", "feature"});
    git_ok(repo(), {"worktree", "add", "-q", linked().string(), "feature"});
    git_ok(work_.path(), {"clone", "-q", "--bare", repo().string(), origin().string()});
    git_ok(repo(), {"remote", "add", "origin", origin().string()});
  }

  std::filesystem::path repo() const { return work_ / "repo"; }
  std::filesystem::path linked() const { return work_ / "linked"; }
  std::filesystem::path origin() const { return work_ / "origin.git"; }
  std::filesystem::path parent() const { return work_ / "trees"; }

  std::string id(const std::filesystem::path& folder, const std::string& revision) const {
    return git_ok(folder, {"rev-parse", "--verify", revision});
  }
  // The worktrees as git lists them, each "path branch-or-detached".
  std::vector<std::string> listed() const {
    std::string out = git_ok(repo(), {"worktree", "list", "--porcelain", "-z"});
    std::vector<std::string> rows;
    std::string path;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\0', start);
      std::string field = out.substr(start, end - start);
      start = end == std::string::npos ? out.size() : end + 1;
      if (field.starts_with("worktree ")) path = field.substr(9);
      if (field.starts_with("branch ")) rows.push_back(path + " " + field.substr(7));
      if (field == "detached") rows.push_back(path + " detached");
    }
    return rows;
  }

  RepositorySettingsStore store_{data_.path() / "repositories.json", std::nullopt};
};

inline std::string error_text(const auto& result) {
  return result ? std::string("succeeded") : result.error().text();
}

}  // namespace vellumark::testing
