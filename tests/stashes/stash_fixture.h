#pragma once

// The commit actions' repository with helpers for stashes: making one with git itself, reading
// the list as git prints it, and calling the commands with the listed reference and commit.

#include <string>
#include <vector>

#include "history_actions/history_actions_fixture.h"
#include "stashes/stash_entry.h"

namespace vellumark::testing {

class StashTest : public HistoryActionsTest {
 public:
  // A stash of a change to a.txt (and an untracked file when asked) made by git.
  std::string stash_change(const std::string& message, const std::string& content,
                           bool untracked = false) {
    write_file(repo() / "a.txt", content);
    std::vector<std::string> push = {"stash", "push", "-q", "-m", message};
    if (untracked) {
      write_file(repo() / ("untracked-" + message + ".txt"), "untracked " + message + "\n");
      push.emplace_back("--include-untracked");
    }
    git_ok(repo(), push);
    return id("refs/stash");
  }
  // "stash@{n} <subject>" per entry, newest first.
  std::string listed() { return git_ok(repo(), {"stash", "list", "--format=%gd %gs"}); }
  std::string key() { return normalize_repository_key(repo()); }
  std::size_t undo_entries() { return UndoJournal::process().undo_count(key()); }
};

inline std::string error_text(const auto& result) {
  return result ? std::string("succeeded") : result.error().text();
}

}  // namespace vellumark::testing
