#pragma once

// Repositories for the commit actions, built with real git and fixed dates: a main line, a side
// branch of new files, a merge of the two and an octopus of three, and a linked worktree. Each
// test runs with a home folder and a git operation log of its own.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/remote_fixture.h"
#include "support/kept_repository.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

class HistoryActionsTest : public IsolatedGitLogTest {
 public:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    build_repository();
  }

  // A fresh repository in place of the old one, for one row of a table.
  void rebuild() {
    std::filesystem::remove_all(repo());
    build_repository();
  }

  // The fixture's repository: built by the first test of the program, copied for the others.
  void build_repository() {
    if (copy_kept_repository(kept_name(), repo())) return;
    build_commit_actions_repository();
    extend_repository();
    keep_repository(kept_name(), repo());
  }
  // What a fixture adds to the commit actions' repository, under the name it is kept by.
  virtual std::string kept_name() const { return "commit actions"; }
  virtual void extend_repository() {}

  void build_commit_actions_repository() {
    std::filesystem::create_directories(repo());
    git_ok(repo(), {"init", "-q", "-b", "main"});
    // The actions commit as the repository's user.
    git_ok(repo(), {"config", "user.name", "Action Tester"});
    git_ok(repo(), {"config", "user.email", "actions@example.invalid"});
    commit_file("a.txt", "one\n", "first");
    git_ok(repo(), {"branch", "side"});
    git_ok(repo(), {"branch", "other"});
    commit_file("a.txt", "one\ntwo\n", "second");
    commit_file("b.txt", "bee\n", "third");
    git_ok(repo(), {"switch", "-q", "side"});
    commit_file("s1.txt", "side one\n", "side one");
    commit_file("s2.txt", "side two\n", "side two");
    commit_file("s3.txt", "side three\n", "side three");
    git_ok(repo(), {"switch", "-q", "other"});
    commit_file("o.txt", "other\n", "other one");
    git_ok(repo(), {"switch", "-q", "-c", "merged", "main"});
    git_ok(repo(), {"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    git_ok(repo(), {"switch", "-q", "-c", "octopus", "main"});
    git_ok(repo(), {"merge", "-q", "--no-ff", "-m", "octopus", "side", "other"});
    git_ok(repo(), {"switch", "-q", "main"});
  }

  std::filesystem::path repo() const { return work_ / "repo"; }
  // "git switch -q" with the arguments; nothing without any.
  void switch_head(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
    std::vector<std::string> command = {"switch", "-q"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    git_ok(repo(), command);
  }
  std::string id(const std::string& revision) const {
    return git_ok(repo(), {"rev-parse", "--verify", revision});
  }
  void commit_file(const std::string& path, const std::string& content,
                   const std::string& message) {
    std::filesystem::create_directories((repo() / path).parent_path());
    write_file(repo() / path, content);
    git_ok(repo(), {"add", "--", path});
    git_ok(repo(), {"commit", "-q", "-m", message});
  }

  // What an action that refuses must leave unchanged: every reference, HEAD, the index file,
  // every working-tree file, the stash list, the git operation log and the undo journal.
  std::string fingerprint() {
    std::string print = git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)"});
    print += "\nHEAD " + read_file(repo() / ".git" / "HEAD");
    print += "\nindex " + read_file(repo() / ".git" / "index");
    print += "\nstash " + git_ok(repo(), {"stash", "list", "--format=%H"});
    print += working_tree_files();
    flush_git_operation_log();
    print += "\nlog " + std::to_string(read_git_operation_log(canonical_repo()).size());
    std::string key = normalize_repository_key(repo());
    print += "\njournal " + std::to_string(UndoJournal::process().undo_count(key)) + " " +
             std::to_string(UndoJournal::process().redo_count(key));
    return print;
  }
  // Every file of the working tree with its content, one "\nfile {path}={content}" each, in
  // path order.
  std::string working_tree_files() const {
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(repo());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) {
        files.push_back(it->path().lexically_relative(repo()).string() + "=" +
                        read_file(it->path()));
      }
    }
    std::sort(files.begin(), files.end());
    std::string print;
    for (const std::string& file : files) print += "\nfile " + file;
    return print;
  }
  template <class T>
  static std::string error_of(const Result<T>& result) {
    return result ? std::string("no error") : result.error().text();
  }

  std::filesystem::path canonical_repo() const { return std::filesystem::canonical(repo()); }
  std::vector<std::string> logged_commands() {
    std::vector<std::string> commands;
    for (const GitOperationLogEntry& entry : read_git_operation_log(canonical_repo())) {
      commands.push_back(entry.command);
    }
    return commands;
  }
};

}  // namespace vellumark::testing
