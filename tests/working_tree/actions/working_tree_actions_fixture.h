#pragma once

// A small repository for the working-tree actions, built with real git: a.txt, src/a.txt,
// src/sub/b.txt and srcx/c.txt committed, *.log ignored. Each test has a home folder, a git
// operation log and an undo journal of its own.

#include <algorithm>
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

class WorkingTreeActionsTest : public IsolatedGitLogTest {
 public:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    build_repository();
  }

  void rebuild() {
    std::filesystem::remove_all(repo());
    build_repository();
  }

  void build_repository() {
    std::filesystem::create_directories(repo());
    git_ok(repo(), {"init", "-q", "-b", "main"});
    git_ok(repo(), {"config", "user.name", "Action Tester"});
    git_ok(repo(), {"config", "user.email", "actions@example.invalid"});
    write("a.txt", "a\n");
    write("src/a.txt", "src a\n");
    write("src/sub/b.txt", "src b\n");
    write("srcx/c.txt", "srcx c\n");
    write(".gitignore", "*.log\n");
    git_ok(repo(), {"add", "-A"});
    git_ok(repo(), {"commit", "-q", "-m", "first"});
  }

  // A repository with no commit yet, in place of the usual one.
  void unborn() {
    std::filesystem::remove_all(repo());
    std::filesystem::create_directories(repo());
    git_ok(repo(), {"init", "-q", "-b", "main"});
  }

  // A conflict in a.txt between main and a side branch, markers in the file.
  void conflicted() {
    git_ok(repo(), {"switch", "-q", "-c", "side"});
    write("a.txt", "side\n");
    git_ok(repo(), {"commit", "-q", "-am", "side"});
    git_ok(repo(), {"switch", "-q", "main"});
    write("a.txt", "main\n");
    git_ok(repo(), {"commit", "-q", "-am", "main"});
    EXPECT_NE(git_in(repo(), {"merge", "-q", "side"}).exit_status, 0);
  }

  std::filesystem::path repo() const { return work_ / "repo"; }
  std::string key() const { return normalize_repository_key(repo()); }
  void write(const std::string& path, const std::string& content) {
    std::filesystem::create_directories((repo() / path).parent_path());
    write_file(repo() / path, content);
  }

  // The index as git lists it, byte for byte.
  std::string index_listing() const { return git_in(repo(), {"ls-files", "-s", "-z"}).out; }

  // What a refusal must leave as it was: HEAD, the index file and every working-tree file.
  std::string fingerprint() const {
    std::string print = "HEAD " + git_in(repo(), {"rev-parse", "HEAD"}).out;
    print += "index " + read_file(repo() / ".git" / "index");
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(repo());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      std::string name = it->path().lexically_relative(repo()).string();
      if (it->is_symlink()) {
        files.push_back(name + " -> " + std::filesystem::read_symlink(it->path()).string());
      } else if (it->is_regular_file()) {
        files.push_back(name + "=" + read_file(it->path()));
      } else {
        files.push_back(name + "/");
      }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) print += "\nfile " + file;
    return print;
  }

  std::size_t undo_count() const { return UndoJournal::process().undo_count(key()); }
  std::string undo() const {
    auto result = undo_redo_app_action(repo(), UndoDirection::Undo);
    return result ? result->message : result.error().text();
  }
  std::string redo() const {
    auto result = undo_redo_app_action(repo(), UndoDirection::Redo);
    return result ? result->message : result.error().text();
  }

  std::vector<std::string> logged_commands() const {
    flush_git_operation_log();
    std::vector<std::string> commands;
    for (const GitOperationLogEntry& entry :
         read_git_operation_log(std::filesystem::canonical(repo()))) {
      commands.push_back(entry.command);
    }
    return commands;
  }
};

// The text of a failed action, or "ok".
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? "ok" : result.error().text();
}

}  // namespace vellumark::testing
