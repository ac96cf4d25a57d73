#pragma once

// A repository for the branch and tag actions, built with real git and fixed dates: main with
// three commits, "merged" one commit behind it, "feature" with a commit main lacks, a bare
// "origin" by path that has main and feature, and a git operation log of its own.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "history_actions/undo_redo.h"
#include "remote_actions/remote_fixture.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

class BranchActionsTest : public IsolatedGitLogTest {
 public:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(repo());
    git_ok(repo(), {"init", "-q", "-b", "main"});
    git_ok(repo(), {"config", "user.name", "Branch Tester"});
    git_ok(repo(), {"config", "user.email", "branches@example.invalid"});
    commit_file("a.txt", "one\n", "first");
    commit_file("a.txt", "one\ntwo\n", "second");
    git_ok(repo(), {"branch", "merged"});
    commit_file("b.txt", "bee\n", "third");
    git_ok(repo(), {"switch", "-q", "-c", "feature"});
    commit_file("f.txt", "feature\n", "feature one");
    git_ok(repo(), {"switch", "-q", "main"});
    git_ok(work_.path(), {"init", "-q", "--bare", origin().string()});
    git_ok(repo(), {"remote", "add", "origin", origin().string()});
    git_ok(repo(), {"push", "-q", "origin", "main", "feature"});
  }

  std::filesystem::path repo() const { return work_ / "repo"; }
  std::filesystem::path origin() const { return work_ / "origin.git"; }
  std::filesystem::path canonical_repo() const { return std::filesystem::canonical(repo()); }
  std::string id(const std::string& revision) const {
    return git_ok(repo(), {"rev-parse", "--verify", revision});
  }
  void commit_file(const std::string& path, const std::string& content,
                   const std::string& message) {
    write_file(repo() / path, content);
    git_ok(repo(), {"add", "--", path});
    git_ok(repo(), {"commit", "-q", "-m", message});
  }
  std::string key() const { return normalize_repository_key(repo()); }
  std::size_t undo_count() const { return UndoJournal::process().undo_count(key()); }
  std::string undo(UndoDirection direction = UndoDirection::Undo) {
    auto result = undo_redo_app_action(repo(), direction);
    return result ? result->message : result.error().text();
  }
  std::string head() const { return git_ok(repo(), {"symbolic-ref", "--quiet", "HEAD"}); }

  // What a refusal must leave as it was: refs, HEAD, configuration, worktrees, the stash list,
  // the git operation log and the undo journal.
  std::string fingerprint(const std::filesystem::path& folder) {
    std::string print = git_ok(folder, {"for-each-ref", "--format=%(refname) %(objectname)"});
    print += "\nHEAD " + git_ok(folder, {"rev-parse", "--symbolic-full-name", "HEAD"});
    print += "\nconfig " + git_ok(folder, {"config", "--local", "--list"});
    print += "\nworktrees " + git_ok(folder, {"worktree", "list", "--porcelain"});
    print += "\nstash " + git_ok(folder, {"stash", "list", "--format=%H"});
    flush_git_operation_log();
    print += "\nlog " + std::to_string(logged_commands().size());
    print += "\njournal " + std::to_string(undo_count()) + " " +
             std::to_string(UndoJournal::process().redo_count(key()));
    return print;
  }
  std::string fingerprint() { return fingerprint(repo()); }
  std::vector<std::string> logged_commands() {
    flush_git_operation_log();
    std::vector<std::string> commands;
    for (const GitOperationLogEntry& entry : read_git_operation_log(canonical_repo())) {
      commands.push_back(entry.command);
    }
    return commands;
  }
};

}  // namespace vellumark::testing
