/*
 * Puts a repository's local changes aside in a stash ahead of a history action, brings them back
 * afterwards, and checks both halves with real git. A save turns an inspected snapshot into a
 * stash plus a recovery file naming the stash commit, the checkout and the action; the restore is
 * given only a path and works from that file. A typical test dirties the tree, saves, disturbs the
 * file, the stash list or the checkout, then restores and compares the error text, the stashes and
 * the file. Changes that cannot be put back must stay findable in their stash.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rebase_fixture.h"
#include "repository/inspect_repository.h"
#include "support/fault_git.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;

class HistoryActionAutostash : public testing::RebaseTest {
 protected:
  // An empty path means the fixture's main repository; the linked worktree test passes its own
  // folder. The action is fixed to "rebase", the word later expected in the recovery file and in
  // the capability name.
  Result<void> save(const std::filesystem::path& where = {}) {
    auto snapshot = inspect_repository_retrying(where.empty() ? repo() : where);
    if (!snapshot) return std::unexpected(snapshot.error());
    return save_history_action_autostash(*snapshot, "rebase");
  }
  // Success and failure both become text, so one EXPECT_EQ covers either and a surprise failure
  // prints its message.
  std::string restore_error(const std::filesystem::path& where = {}) {
    auto restored = restore_history_action_autostash(where.empty() ? repo() : where);
    return restored ? std::string("restored") : restored.error().text();
  }
  std::string error_of_save() {
    auto saved = save();
    return saved ? std::string("saved") : saved.error().text();
  }
  std::string stashes() { return git_ok(repo(), {"stash", "list", "--format=%H %gs"}); }
  // refs/stash names the newest stash only, so read it right after a save and before anything else
  // is pushed. With no stash at all there is no such revision to verify.
  std::string top_stash() { return id("refs/stash"); }
  // A staged change to a.txt with an unstaged one on top, and an untracked file.
  void change_files() {
    // The add between the two writes is what makes two layers: the index holds three lines, the
    // working tree four. A restore that ignored the index would bring both lines back as one
    // unstaged change.
    write_file(repo() / "a.txt", "one\ntwo\nstaged\n");
    git_ok(repo(), {"add", "a.txt"});
    write_file(repo() / "a.txt", "one\ntwo\nstaged\nunstaged\n");
    write_file(repo() / "new.txt", "untracked\n");
  }
};

TEST_F(HistoryActionAutostash, ACleanTreeMakesNoStashAndNoFile) {
  ASSERT_TRUE(save());
  EXPECT_EQ(stashes(), "");
  // The folder itself must be missing, not just the file: a save with nothing to stash leaves no
  // trace on disk. The restore below then counts the absent file as success.
  EXPECT_FALSE(std::filesystem::exists(recovery_file().parent_path()));
  EXPECT_EQ(restore_error(), "restored");
}

TEST_F(HistoryActionAutostash, TheRecoveryFileIsWrittenWholeAndTheChangesComeBackExactly) {
  change_files();
  // Both are read before the save, which empties the tree and the index of changes.
  const std::string status_before = status();
  const std::string staged_before = staged();
  ASSERT_TRUE(save());
  EXPECT_EQ(status(), "");
  // Compared byte for byte: the key order is fixed and no newline follows the closing brace.
  EXPECT_EQ(read_file(recovery_file()), "{\"commit\":\"" + top_stash() +
                                            "\",\"checkout\":\"refs/heads/main\",\"action\":"
                                            "\"rebase\"}");
  // Nothing but the file and its lock is left in the folder: no temp file of the write.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(recovery_file().parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"squash-stash.json", "squash-stash.json.lock"}));
  // The tree is clean at this point, so there would be nothing to stash; the pending recovery file
  // alone is enough for the refusal.
  EXPECT_EQ(error_of_save(),
            "Git failed: local changes from a previous history action still "
            "need to be restored before starting another history action");
  EXPECT_EQ(restore_error(), "restored");
  EXPECT_EQ(status(), status_before);
  EXPECT_EQ(staged(), staged_before);
  EXPECT_EQ(stashes(), "");
  EXPECT_FALSE(std::filesystem::exists(recovery_file()));
  bool recorded = false;
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    // Other capabilities may be recorded too, so one matching record anywhere in the list is
    // enough.
    recorded |= record.capability == "git_rebase_autostash" && record.status == "supported";
  }
  EXPECT_TRUE(recorded);
}

TEST_F(HistoryActionAutostash, ATruncatedRecoveryFileIsKeptAndRefusesTheNextSave) {
  change_files();
  ASSERT_TRUE(save());
  const std::string whole = read_file(recovery_file());
  // With a 40-digit commit id the file is 100 bytes long. Its first 50 are the 11 before the id
  // and 39 digits of it, so the JSON breaks off inside a string.
  write_file(recovery_file(), whole.substr(0, whole.size() / 2));
  std::string error = restore_error();
  EXPECT_TRUE(error.starts_with("Git failed: invalid history-action auto-stash recovery state: "))
      << error;
  EXPECT_TRUE(std::filesystem::exists(recovery_file()));
  EXPECT_EQ(error_of_save(),
            "Git failed: local changes from a previous history action still "
            "need to be restored before starting another history action");
  EXPECT_NE(stashes(), "");
}

// Unlike in the plain round trip, the auto-stash is still listed after its restore: it was applied
// by id while another stash sat on top, and neither entry is dropped.
TEST_F(HistoryActionAutostash, AUserStashOnTopIsLeftAndTheAutoStashAppliedByItsId) {
  change_files();
  ASSERT_TRUE(save());
  const std::string autostash = top_stash();
  write_file(repo() / "b.txt", "bee by the user\n");
  git_ok(repo(), {"stash", "push", "-q", "-m", "mine"});
  const std::string mine = top_stash();
  EXPECT_EQ(restore_error(), "restored");
  EXPECT_EQ(read_file(repo() / "a.txt"), "one\ntwo\nstaged\nunstaged\n");
  // The committed content shows that the user's edit stayed in the user's stash.
  EXPECT_EQ(read_file(repo() / "b.txt"), "bee\n");
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), mine + "\n" + autostash);
}

TEST_F(HistoryActionAutostash, FaultsOfTheRestoreKeepTheStashAndNameIt) {
  struct Case {
    std::string name;
    // Runs after the save and before the restore, on the running test itself.
    std::function<void(HistoryActionAutostash&)> between;
    std::string expected;  // with {} for the stash commit; a prefix when it ends in "..."
  };
  const std::vector<Case> cases = {
      {"another branch checked out",
       [](HistoryActionAutostash& t) {
         // The save has just cleaned the tree, so nothing blocks the switch. In the last row the
         // branch is right and the tree clean, so only git's apply is left to fail, as the
         // committed rewrite took away the lines the staged change builds on.
         git_ok(t.repo(), {"switch", "-q", "side"});
       },
       "Git failed: local changes remain in auto-stash {}; restore it on the original checkout "
       "after finishing the current changes"},
      {"new local changes",
       [](HistoryActionAutostash& t) { write_file(t.repo() / "later.txt", "later\n"); },
       "Git failed: local changes remain in auto-stash {}; restore it on the original checkout "
       "after finishing the current changes"},
      {"the staged state no longer applies",
       [](HistoryActionAutostash& t) { t.commit_file("a.txt", "one\nrewritten\n", "rewrite"); },
       "Git failed: could not restore local changes with their staged state; auto-stash {} was "
       "retained for manual recovery: Git failed: ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before leaves its stash and perhaps a new commit or another branch behind.
    rebuild();
    change_files();
    ASSERT_TRUE(save());
    const std::string autostash = top_stash();
    c.between(*this);
    std::string expected = c.expected;
    expected.replace(expected.find("{}"), 2, autostash);
    std::string error = restore_error();
    if (expected.ends_with("...")) {
      // Cuts the three dots, leaving the part that does not depend on git's own wording.
      expected.resize(expected.size() - 3);
      EXPECT_TRUE(error.starts_with(expected)) << error;
    } else {
      EXPECT_EQ(error, expected);
    }
    // Never tried again by itself: the message is the way back to the changes.
    EXPECT_FALSE(std::filesystem::exists(recovery_file()));
    EXPECT_NE(stashes().find(autostash), std::string::npos);
  }
}

TEST_F(HistoryActionAutostash, AnApplyFailedByGitKeepsTheStash) {
  change_files();
  ASSERT_TRUE(save());
  const std::string autostash = top_stash();
  // Set up only after the save, which therefore ran with the ordinary git. Nothing in the
  // repository stands in the way of the apply, so the failure can only come from the injected
  // fault.
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git.fail("stash", 1);
  EXPECT_EQ(restore_error(),
            "Git failed: could not restore local changes with their staged state; auto-stash " +
                autostash +
                " was retained for manual recovery: Git failed: fatal: injected failure of stash");
  EXPECT_FALSE(std::filesystem::exists(recovery_file()));
  EXPECT_NE(stashes().find(autostash), std::string::npos);
}

TEST_F(HistoryActionAutostash, AFolderThatCannotBeMadeStopsTheSaveBeforeAnyStash) {
  change_files();
  const std::string status_before = status();
  // A plain file in the folder's place makes its creation fail whatever rights the test runs with.
  // The reason's wording depends on the system, so only the prefix is compared.
  write_file(recovery_file().parent_path(), "a file where the folder goes\n");
  std::string error = error_of_save();
  EXPECT_TRUE(error.starts_with("Git failed: ")) << error;
  EXPECT_EQ(stashes(), "");
  EXPECT_EQ(status(), status_before);
}

TEST_F(HistoryActionAutostash, ARecoveryFileWithoutActionIsRestoredAsASquash) {
  change_files();
  ASSERT_TRUE(save());
  // Also shows what the reader puts up with: keys in another order, an unknown key and a newline
  // at the end.
  write_file(recovery_file(),
             "{\"checkout\":\"refs/heads/main\",\"extra\":1,\"commit\":\"" + top_stash() + "\"}\n");
  EXPECT_EQ(restore_error(), "restored");
  bool recorded = false;
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    recorded |= record.capability == "git_squash_autostash" && record.status == "supported";
  }
  EXPECT_TRUE(recorded);
}

// refs/stash is shared by every worktree of a repository: a restore in a linked worktree never
// drops a stash of the main worktree.
TEST_F(HistoryActionAutostash, ALinkedWorktreeNeverDropsTheMainWorktreesStashes) {
  const std::filesystem::path linked = work_ / "linked";
  // A branch can be checked out in one worktree at a time; the main one stays on "main", so "side"
  // is free.
  git_ok(repo(), {"worktree", "add", "-q", linked.string(), "side"});
  write_file(linked / "s1.txt", "changed in the linked worktree\n");
  ASSERT_TRUE(save(linked));
  const std::filesystem::path file = *squash_stash_file_path(linked);
  EXPECT_TRUE(std::filesystem::exists(file));
  // The recovery file belongs to one worktree, although the stash it names is in the shared list.
  // That is why the id can be read through the main repository next.
  EXPECT_FALSE(std::filesystem::exists(recovery_file()));
  const std::string autostash = top_stash();
  write_file(repo() / "a.txt", "the main worktree's own\n");
  git_ok(repo(), {"stash", "push", "-q", "-m", "main's"});
  const std::string mains = top_stash();
  EXPECT_EQ(restore_error(linked), "restored");
  EXPECT_EQ(read_file(linked / "s1.txt"), "changed in the linked worktree\n");
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), mains + "\n" + autostash);
}

}  // namespace
}  // namespace vellumark
