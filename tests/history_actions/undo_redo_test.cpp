/*
 * Exercises app-level undo and redo against real Git repositories: a test records an action in the
 * process-wide journal, calls undo_redo_app_action, and compares the exact message with the refs,
 * files and list counts left behind. Recording runs apart from the Git change it describes, so a
 * test can record a move the repository already shows, or alter a ref by hand to provoke a
 * refusal. Journal counts are looked up by a normalized repository path. Later tests put a
 * FaultGit program in place of Git through an environment variable, to make writes fail or to hold
 * them at a known point.
 */
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/reset_action.h"
#include "history_actions/undo_recording.h"
#include "history_actions/undo_redo.h"
#include "history_actions/working_tree_snapshot.h"
#include "history_actions_fixture.h"
#include "repository/inspect_repository.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;

class UndoRedo : public testing::HistoryActionsTest {
 protected:
  // The journal files its lists under this normalized form, so counts must be asked for with it
  // and not with the raw path.
  std::string key() { return normalize_repository_key(repo()); }
  // Folds success and failure into one string, so a single comparison checks both the outcome and
  // its text. The "undone: " prefix keeps a success from passing as an expected error.
  std::string undo_error() {
    auto result = undo_redo_app_action(repo(), UndoDirection::Undo);
    return result ? "undone: " + result->message : result.error().text();
  }
  std::string redo_error() {
    auto result = undo_redo_app_action(repo(), UndoDirection::Redo);
    return result ? "redone: " + result->message : result.error().text();
  }
  // A fast-forward of main from main~1 as its command would record it.
  void fast_forwarded() {
    // No Git command runs here: main already stands at its tip, which is the state a fast-forward
    // from main~1 would have left. Undo compares the recorded ids with the repository, so both are
    // read before anything moves.
    std::string after = id("main");
    std::string before = id("main~1");
    record_ref_move_action(repo(), "refs/heads/main", before, after, true, "Fast-forward");
  }
};

TEST_F(UndoRedo, EmptyListsRefuse) {
  EXPECT_EQ(undo_error(), "Git failed: there is nothing to undo");
  EXPECT_EQ(redo_error(), "Git failed: there is nothing to redo");
}

TEST_F(UndoRedo, RefStepsRefuseWhenTheReferenceMoved) {
  git_ok(repo(), {"tag", "t", "main~1"});
  record_ref_creation_action(repo(), "refs/tags/t", id("main~1"), "Create tag t");
  // The entry expects t at main~1. Forcing it to main gives "moved", while deleting it below gives
  // the separate "no longer exists" text.
  git_ok(repo(), {"tag", "-f", "t", "main"});
  EXPECT_EQ(undo_error(), "Git failed: cannot undo because refs/tags/t moved");
  git_ok(repo(), {"tag", "-d", "t"});
  EXPECT_EQ(undo_error(), "Git failed: cannot undo because refs/tags/t no longer exists");
  // Putting the tag back by hand at the recorded id is enough for the undo to run. It also shows
  // that the two refusals above left the entry in place.
  git_ok(repo(), {"tag", "t", "main~1"});
  EXPECT_EQ(undo_error(), "undone: Undid Create tag t.");
  git_ok(repo(), {"tag", "t", "main"});
  EXPECT_EQ(redo_error(), "Git failed: cannot undo because refs/tags/t already exists");
  // A refused redo keeps its entry, which is why the same redo succeeds once the tag in its way is
  // deleted.
  EXPECT_EQ(UndoJournal::process().redo_count(key()), 1u);
  git_ok(repo(), {"tag", "-d", "t"});
  EXPECT_EQ(redo_error(), "redone: Redid Create tag t.");
  EXPECT_EQ(id("t"), id("main~1"));
}

TEST_F(UndoRedo, ACheckedOutMoveChecksTheTreeAndWhereHeadStands) {
  fast_forwarded();
  // a.txt is tracked, so this edit alone blocks the undo. It is reverted before the switch to
  // other, leaving the position of HEAD as the sole reason for the next refusal.
  write_file(repo() / "a.txt", "edited\n");
  EXPECT_EQ(undo_error(),
            "Git failed: cannot undo history action with tracked working-tree changes");
  git_ok(repo(), {"checkout", "--", "a.txt"});
  git_ok(repo(), {"switch", "-q", "other"});
  EXPECT_EQ(undo_error(), "Git failed: cannot undo because HEAD is no longer on refs/heads/main");
  git_ok(repo(), {"switch", "-q", "main"});
  // main~1 has no b.txt: an untracked b.txt is not in the way, but a file where the target's
  // tree has a folder's name is, and so is an ignored one at a target path.
  commit_file("dir/deep.txt", "deep\n", "deep");
  // With --cached the folder leaves the index but stays on disk. After the commit, main~1 holds
  // dir/deep.txt and main does not, so going back would write over a file that Git no longer
  // tracks.
  git_ok(repo(), {"rm", "-q", "-r", "--cached", "dir"});
  git_ok(repo(), {"commit", "-q", "-m", "untrack dir"});
  record_ref_move_action(repo(), "refs/heads/main", id("main~1"), id("main"), true, "Untrack");
  EXPECT_EQ(undo_error(),
            "Git failed: cannot undo because dir is untracked or ignored and would be overwritten");
  // Clearing the path lets the same entry run, and the file then comes back from the tree of
  // main~1.
  std::filesystem::remove_all(repo() / "dir");
  EXPECT_EQ(undo_error(), "undone: Undid Untrack.");
  EXPECT_EQ(read_file(repo() / "dir" / "deep.txt"), "deep\n");
}

TEST_F(UndoRedo, AFastForwardGoesBackAndForward) {
  fast_forwarded();
  const std::string tip = id("main");
  // An untracked file at a path the target does not contain must not block the undo.
  write_file(repo() / "untracked.txt", "stays\n");
  EXPECT_EQ(undo_error(), "undone: Undid Fast-forward.");
  // Resolved from the saved tip, because main itself has moved by now and main~1 would name an
  // older commit.
  EXPECT_EQ(id("main"), id(tip + "~1"));
  EXPECT_FALSE(std::filesystem::exists(repo() / "b.txt"));
  EXPECT_EQ(redo_error(), "redone: Redid Fast-forward.");
  EXPECT_EQ(id("main"), tip);
  EXPECT_EQ(read_file(repo() / "b.txt"), "bee\n");
  // The redo moved the entry back to the undo list instead of adding a second one, so the count is
  // one.
  EXPECT_EQ(UndoJournal::process().undo_count(key()), 1u);
  // A new recording empties the redo list.
  EXPECT_EQ(undo_error(), "undone: Undid Fast-forward.");
  record_ref_creation_action(repo(), "refs/tags/x", tip, "Create tag x");
  EXPECT_EQ(redo_error(), "Git failed: there is nothing to redo");
}

TEST_F(UndoRedo, MovesOfSeveralRefsChangeNothingWhenOneMoved) {
  const std::string side = id("side");
  const std::string other = id("other");
  // The entry for main has equal before and after ids, so it takes part in the step without
  // changing anything.
  record_rebase_and_merge_action(repo(),
                                 {{"refs/heads/side", id("side~1"), side},
                                  {"refs/heads/other", id("other~1"), other},
                                  {"refs/heads/main", id("main"), id("main")}},
                                 std::nullopt, "Rebase and merge");
  // The moved ref is second in the list. Had the undo handled refs one by one without checking
  // them all first, side would already be back at its parent, and the fingerprint comparison below
  // would catch it.
  git_ok(repo(), {"update-ref", "refs/heads/other", id("main")});
  std::string before = fingerprint();
  EXPECT_EQ(undo_error(), "Git failed: cannot undo because refs/heads/other moved");
  EXPECT_EQ(fingerprint(), before);
  git_ok(repo(), {"update-ref", "refs/heads/other", other});
  EXPECT_EQ(undo_error(), "undone: Undid Rebase and merge.");
  EXPECT_EQ(id("side"), id(side + "~1"));
  EXPECT_EQ(id("other"), id(other + "~1"));
}

TEST_F(UndoRedo, ACreatedBranchIsLeftBeforeItIsDeleted) {
  // Inspected before the switch, so that the record knows HEAD stood on main and the undo can
  // return there.
  auto before = inspect_repository_retrying(repo());
  ASSERT_TRUE(before);
  git_ok(repo(), {"switch", "-q", "-c", "topic"});
  record_branch_creation_action(repo(), "topic", id("topic"), *before);
  EXPECT_EQ(undo_error(), "undone: Undid Create branch topic.");
  // HEAD has to leave topic before the ref goes, or it would name a branch that no longer exists.
  EXPECT_EQ(git_ok(repo(), {"symbolic-ref", "HEAD"}), "refs/heads/main");
  git_ok(repo(), {"branch", "topic"});
  EXPECT_EQ(redo_error(), "Git failed: cannot redo because refs/heads/topic already exists");
  git_ok(repo(), {"branch", "-D", "topic"});
  EXPECT_EQ(redo_error(), "redone: Redid Create branch topic.");
  // Redo repeats both halves of the action: it creates the branch and switches to it.
  EXPECT_EQ(git_ok(repo(), {"symbolic-ref", "HEAD"}), "refs/heads/topic");
}

TEST_F(UndoRedo, AnIrreversibleEntryStaysOnTop) {
  record_ref_creation_action(repo(), "refs/tags/below", id("main"), "Create tag below");
  record_irreversible_action(repo(), "Cannot undo the last action because it changed a remote.");
  // Two attempts are needed: if the first refusal removed the entry, the second would reach the
  // tag entry below and give a different message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(undo_error(), "Git failed: Cannot undo the last action because it changed a remote.");
  }
  EXPECT_EQ(UndoJournal::process().undo_count(key()), 2u);
}

TEST_F(UndoRedo, AStashDroppedByHandRefusesAfterThePathsAreRestored) {
  write_file(repo() / "a.txt", "stashed\n");
  // Captured after the edit and before the stash, so the snapshot holds "stashed\n", the text the
  // undo has to bring back.
  auto captured = capture_working_tree_snapshot(repo(), repo(), {"a.txt"}, true, true);
  ASSERT_TRUE(captured);
  git_ok(repo(), {"stash", "push", "-q", "-m", "Vellumark test"});
  // Keeps the commit id, since stash@{0} is a position that names another stash as soon as the
  // list changes.
  std::string stash = id("stash@{0}");
  ASSERT_TRUE(record_unstaged_stash_action(repo(), repo(), "Stash", std::move(*captured),
                                           {stash, "Vellumark test"}));
  git_ok(repo(), {"stash", "drop", "-q"});
  EXPECT_EQ(undo_error(), "Git failed: cannot redo because the stash no longer exists");
  // The undo restores the path first and looks for the stash afterwards, so it reports an error
  // although the file is already back. The entry still stays on the undo list.
  EXPECT_EQ(read_file(repo() / "a.txt"), "stashed\n");
  EXPECT_EQ(UndoJournal::process().undo_count(key()), 1u);
}

TEST_F(UndoRedo, OneJournalForEveryFormOfThePath) {
  // Three spellings of one repository meet here: the action is recorded through a symlink, undone
  // through a path with "..", and counted through key(). Each must reach the same lists.
  std::filesystem::create_directory_symlink(repo(), work_ / "through-link");
  record_ref_creation_action(work_ / "through-link", "refs/tags/k", id("main"), "Create tag k");
  git_ok(repo(), {"tag", "k", "main"});
  std::filesystem::path dotted = work_ / "repo" / ".." / "repo";
  auto undone = undo_redo_app_action(dotted, UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(UndoJournal::process().redo_count(key()), 1u);
}

// A restore that fails while it writes leaves its entry on top; the retry refuses at the first
// path it already wrote.
TEST_F(UndoRedo, AFailedIndexWriteLeavesTheEntryAndTheRetryRefuses) {
  struct Fault {
    std::string name;
    void (*arm)(testing::FaultGit&);
  };
  const std::vector<Fault> faults = {
      {"failing update-index", [](testing::FaultGit& git) { git.fail("update-index", 1); }},
      {"held index.lock",
       [](testing::FaultGit& git) { git.hold_index_lock("update-index", 1, 3); }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Each fault starts from a rebuilt repository, because the failed restore leaves a.txt partly
    // undone.
    rebuild();
    auto captured = capture_working_tree_snapshot(repo(), repo(), {"a.txt", "b.txt"}, true, true);
    ASSERT_TRUE(captured);
    write_file(repo() / "a.txt", "new a\n");
    write_file(repo() / "b.txt", "new b\n");
    git_ok(repo(), {"add", "-A"});
    ASSERT_TRUE(record_working_tree_action(repo(), repo(), "Stage", std::move(*captured)));
    // Compared as a baseline and not as a fixed number, since an entry from the previous round may
    // still be listed.
    const std::size_t entries = UndoJournal::process().undo_count(key());
    // The pointer difference is the fault's index, giving the directories fault-0 and fault-1.
    testing::FaultGit git(work_ / ("fault-" + std::to_string(&fault - faults.data())));
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    fault.arm(git);
    std::string failed = undo_error();
    EXPECT_TRUE(failed.starts_with("Git failed: ")) << failed;
    EXPECT_EQ(UndoJournal::process().undo_count(key()), entries);
    git.clear_faults();
    // The failed run had already rewritten a.txt with its old text before the index write broke.
    // The entry expects "new a\n" there, so the retry stops at that first path even with the
    // faults cleared.
    EXPECT_EQ(undo_error(), "Git failed: cannot undo because a.txt changed in the working tree");
    EXPECT_EQ(UndoJournal::process().undo_count(key()), entries);
  }
}

// The undo's reset is held at a gate the test opens, so the order of the runs shows the lock
// whatever the machine's speed.
TEST_F(UndoRedo, WritesOfOneRepositoryRunOneAtATimeAndPlansNeverWait) {
  fast_forwarded();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  const std::filesystem::path gate = work_ / "gate";
  // The loop gives up after 1200 sleeps of 0.05 s, about 60 s, so a failed assertion cannot block
  // forever: the futures from std::async wait for their task when destroyed.
  git.before("reset", 1,
             "i=0; while [ ! -e '" + gate.string() +
                 "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done");
  // This is where the undo will leave main, so the reset started below is given the head that
  // exists once the undo is done. It must be read now, before main moves.
  const std::string head = id("main~1");
  auto undo = std::async(std::launch::async,
                         [&] { return undo_redo_app_action(repo(), UndoDirection::Undo); });
  bool reset_started = false;
  // Polls for up to 3000 × 20 ms, about 60 s, until the undo is known to be inside its reset and
  // therefore holds the lock.
  for (int i = 0; i < 3000 && !reset_started; ++i) {
    std::vector<std::string> runs = git.runs();
    reset_started = !runs.empty() && runs.back() == "reset";
    if (!reset_started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(reset_started);
  ASSERT_TRUE(plan_reset_preview(repo(), id("side")));
  // The plan has returned while the undo is still held at the gate, which proves it did not queue
  // behind the write.
  EXPECT_EQ(undo.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the plan waited for the undo";
  auto reset = std::async(std::launch::async, [&] {
    return execute_reset_work(repo(), id("side"), head, contract::ResetMode::Hard);
  });
  EXPECT_EQ(reset.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the execute did not wait for the undo";
  write_file(gate, "");
  ASSERT_TRUE(undo.get());
  auto executed = reset.get();
  ASSERT_TRUE(executed) << executed.error().text();
  // Overlapping writes would show two "start reset" lines in a row; strict alternation means the
  // second began after the first ended.
  std::vector<std::string> resets;
  for (const std::string& line : git.runs(true)) {
    if (line.ends_with(" reset")) resets.push_back(line);
  }
  EXPECT_EQ(resets,
            (std::vector<std::string>{"start reset", "end reset", "start reset", "end reset"}));
}

TEST_F(UndoRedo, TheJournalDropsItsOldestEntriesPastItsCap) {
  // The first number caps the whole journal and the second a single entry: "huge" with 200 bytes
  // fits in 300 but not in 150.
  UndoJournal journal(300, 150);
  auto entry = [](const std::string& label, std::size_t bytes) {
    PathSnapshotChange change{
        "f", SnapshotTransition{file_snapshot(std::string(bytes, 'x'), "100644"), std::nullopt},
        std::nullopt};
    AppActionStep step = RestoreSnapshotStep{{change}};
    return AppActionEntry{label, "Undid " + label + ".", "Redid " + label + ".", step,
                          inverse_step(step)};
  };
  journal.record(repo(), entry("first", 80));
  journal.record(repo(), entry("second", 80));
  journal.record(repo(), entry("third", 80));
  // The contents add up to 3 × 80 = 240, below 300, yet "first" is gone, so an entry is charged
  // for more than its file contents.
  EXPECT_EQ(journal.undo_count(key()), 2u);
  EXPECT_LE(journal.held_bytes(), 300u);
  journal.record(repo(), entry("huge", 200));
  // The oversized action is still recorded, as an irreversible entry, so undo stops there instead
  // of skipping to an older action. The text says 0 MiB because the 150-byte limit is less than
  // one whole MiB.
  auto taken = journal.take(key(), UndoDirection::Undo);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->entry.undo_label,
            "Cannot undo huge: it changed more than 0 MiB of files, too much to keep.");
  EXPECT_TRUE(std::holds_alternative<IrreversibleStep>(taken->entry.undo_step));
}

}  // namespace
}  // namespace vellumark
