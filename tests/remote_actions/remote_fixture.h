#pragma once

// A local repository with two local bare repositories as its remotes, built with real git and
// fixed dates. The seed's branches main, behind, diverged, in_worktree and gone all track
// origin; "diverged" has a local commit of its own and "in_worktree" is checked out in a
// linked worktree. The repository's configuration sets what must not change any answer.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_operation_registry.h"
#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "remote_actions/remote_tag_cache.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark::testing {

class RemoteFixture {
 public:
  explicit RemoteFixture(const std::filesystem::path& base) : base_(base) {
    std::filesystem::create_directories(seed());
    git_ok(seed(), {"init", "-q"});
    write_file(seed() / "file.txt", "one\n");
    git_ok(seed(), {"add", "file.txt"});
    git_ok(seed(), {"commit", "-q", "-m", "one"});
    for (const char* branch : {"behind", "diverged", "in_worktree", "gone"}) {
      git_ok(seed(), {"branch", branch});
    }
    git_ok(base_, {"clone", "-q", "--bare", seed().string(), origin().string()});
    git_ok(base_, {"clone", "-q", "--bare", seed().string(), backup().string()});
    git_ok(base_, {"clone", "-q", origin().string(), repo().string()});
    for (const char* branch : {"behind", "diverged", "in_worktree", "gone"}) {
      git_ok(repo(), {"branch", "-q", "--track", branch, std::string("origin/") + branch});
    }
    git_ok(repo(), {"remote", "add", "backup", backup().string()});
    git_ok(repo(), {"fetch", "-q", "backup"});
    // The user's settings that would change what git prints.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"color.ui", "always"},
                                                          {"log.showSignature", "true"},
                                                          {"diff.noprefix", "true"},
                                                          {"core.quotePath", "true"},
                                                          {"status.short", "true"},
                                                          {"status.branch", "true"}}) {
      git_ok(repo(), {"config", key, value});
    }
    std::string local =
        git_ok(repo(), {"commit-tree", "-p", "diverged", "-m", "local only", "diverged^{tree}"});
    git_ok(repo(), {"update-ref", "refs/heads/diverged", local});
    git_ok(repo(), {"worktree", "add", "-q", linked().string(), "in_worktree"});
    git_ok(base_, {"clone", "-q", origin().string(), pusher().string()});
  }

  // A new commit on each branch of origin, pushed from a clone of its own.
  void advance_origin(const std::vector<std::string>& branches) {
    for (const std::string& branch : branches) {
      git_ok(pusher(), {"checkout", "-q", "-B", branch, "origin/" + branch});
      write_file(pusher() / "file.txt",
                 "remote " + branch + " " + std::to_string(++pushes_) + "\n");
      git_ok(pusher(), {"commit", "-q", "-am", "remote " + branch});
      git_ok(pusher(), {"push", "-q", "origin", branch});
    }
  }
  std::string commit_of(const std::filesystem::path& folder, const std::string& revision) const {
    return git_ok(folder, {"rev-parse", "--verify", revision});
  }

  std::filesystem::path seed() const { return base_ / "seed"; }
  std::filesystem::path origin() const { return base_ / "origin.git"; }
  std::filesystem::path backup() const { return base_ / "backup.git"; }
  std::filesystem::path repo() const { return base_ / "repo"; }
  std::filesystem::path linked() const { return base_ / "linked"; }
  std::filesystem::path pusher() const { return base_ / "pusher"; }

 private:
  std::filesystem::path base_;
  int pushes_ = 0;
};

// Counts the refreshes the process-wide remote-tag cache starts while it lives; none of them
// runs, so each counts as finished at once.
class CountedRemoteTagRefreshes {
 public:
  CountedRemoteTagRefreshes() {
    RemoteTagCache::process().set_refresh_starter([this](const std::filesystem::path&,
                                                         const std::filesystem::path&,
                                                         const RemoteTagRefreshToken&) {
      ++count_;
      return false;
    });
  }
  ~CountedRemoteTagRefreshes() { RemoteTagCache::process().set_refresh_starter({}); }
  CountedRemoteTagRefreshes(const CountedRemoteTagRefreshes&) = delete;
  CountedRemoteTagRefreshes& operator=(const CountedRemoteTagRefreshes&) = delete;

  int count() const { return count_; }

 private:
  int count_ = 0;
};

// A fresh fixture in a home folder of its own, for one row of a table of cases.
struct IsolatedRemoteFixture {
  TempDir home;
  ScopedEnvironment home_variable{"HOME", home.path().string()};
  ScopedEnvironment xdg_variable{"XDG_CONFIG_HOME", (home / ".config").string()};
  TempDir work;
  RemoteFixture fixture{work.path()};
};

// Cancels the repository's pending git operation the way the console does, as soon as one is
// listed; false when none showed up within 20 seconds.
inline bool cancel_when_pending(const std::filesystem::path& repository) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    if (cancel_git_operations_for_path(repository)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A test with a home folder of its own (the user's git configuration stays out), no GIT_*
// variables, and a git operation log of its own in `data_`. `work_` is a folder for the test.
class IsolatedGitLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(load_git_operation_log(data_ / "git-operation-log.json")); }
  // The log's writer must be done with the file before the folder goes.
  void TearDown() override { flush_git_operation_log(); }

  WithoutGitVariables no_git_variables_;
  TempDir home_;
  ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  ScopedEnvironment xdg_variable_{"XDG_CONFIG_HOME", (home_ / ".config").string()};
  TempDir data_;
  TempDir work_;
};

}  // namespace vellumark::testing
