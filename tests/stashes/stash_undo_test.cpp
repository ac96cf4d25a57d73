/*
 * Takes stash operations forward, back with undo and, in two tests, forward again, comparing the
 * repository's top-level files byte for byte at each stop. Undo and redo act on the journal that
 * the stash calls write to, so the order of calls inside a test matters, while stashes made with
 * Git directly only set the scene. The last two tests cover the limits: a stash that is already
 * gone, and one that holds a path nobody captured.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "history_actions/undo_redo.h"
#include "history_actions/undo_step_runs.h"
#include "stash_fixture.h"
#include "stashes/stash_application.h"
#include "stashes/stash_creation.h"

namespace vellumark {
namespace {

using testing::error_text;
using testing::git_ok;
using testing::read_file;
using testing::write_file;

// Names that break a line-based reading of git's output or that git could take as an option.
const std::vector<std::string> kOddNames = {"é.txt",        "a blank.txt",    "old -> new.txt",
                                            "-leading.txt", "line\nfeed.txt", "1:foo"};

class StashUndo : public testing::StashTest {
 protected:
  std::string undo() { return outcome(UndoDirection::Undo); }
  std::string redo() { return outcome(UndoDirection::Redo); }
  // Folds the success message and the error text into one string, so a test can compare an undo or
  // redo in a single line and a failure shows its reason.
  std::string outcome(UndoDirection direction) {
    auto result = undo_redo_app_action(repo(), direction);
    return result ? result->message : result.error().text();
  }
  // Every odd name tracked with "committed" content, then changed in the working tree; one
  // more odd name only in the working tree.
  void change_odd_names() {
    for (const std::string& name : kOddNames) {
      write_file(repo() / name, "committed " + name + "\n");
      // The "--" ends the options; without it Git would read -leading.txt as one.
      git_ok(repo(), {"add", "--", name});
    }
    git_ok(repo(), {"commit", "-q", "-m", "odd names"});
    // A carriage return and a missing final newline are bytes that line-ending conversion or a
    // line-based rewrite would alter.
    for (const std::string& name : kOddNames) write_file(repo() / name, "changed\r\n" + name);
    // The length 9 is given because the content starts with a zero byte, where a plain C string
    // would end and leave the file empty.
    write_file(repo() / "-new untracked\n.txt", std::string("\x00\xff binary", 9));
  }
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> contents;
    // The walk stays in the top folder and skips whatever is not a regular file, .git among them.
    // Comparing two of these maps also reveals a file that is missing or left over.
    for (const auto& entry : std::filesystem::directory_iterator(repo())) {
      if (entry.is_regular_file())
        contents[entry.path().filename().string()] = read_file(entry.path());
    }
    return contents;
  }
  std::string stash_count() {
    // Each reflog entry of refs/stash is one stash. At least one must exist, since Git removes the
    // ref together with the last stash.
    return git_ok(repo(), {"rev-list", "--walk-reflogs", "--count", "refs/stash"});
  }
};

TEST_F(StashUndo, OddNamesComeBackByteForByteThroughTheUnstagedStash) {
  change_odd_names();
  const auto changed = files();
  auto stashed = create_unstaged_stash_work(repo(), "");
  ASSERT_TRUE(stashed) << error_text(stashed);
  // Kept as the state that redo has to reach again.
  const auto stashed_files = files();
  EXPECT_EQ(read_file(repo() / "line\nfeed.txt"), "committed line\nfeed.txt\n");
  EXPECT_FALSE(std::filesystem::exists(repo() / "-new untracked\n.txt"));

  EXPECT_EQ(undo(), "Undid Stash unstaged changes.");
  EXPECT_EQ(files(), changed);
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
  EXPECT_EQ(redo(), "Redid Stash unstaged changes.");
  EXPECT_EQ(files(), stashed_files);
  // Redo has to bring back the very commit the first call made, not a new stash with equal
  // content.
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), stashed->front().commit);
}

TEST_F(StashUndo, OddNamesComeBackByteForByteThroughAPop) {
  change_odd_names();
  const auto changed = files();
  // Made with Git directly, so the pop below is the operation that the undo acts on.
  git_ok(repo(), {"stash", "push", "-q", "--include-untracked"});
  const auto before_pop = files();
  std::string stash = id("refs/stash");
  auto popped = pop_stash_work(repo(), "stash@{0}", stash);
  ASSERT_TRUE(popped) << error_text(popped);
  EXPECT_EQ(files(), changed);
  EXPECT_EQ(undo(), "Undid Pop stash@{0}.");
  EXPECT_EQ(files(), before_pop);
  // Undoing the pop puts the same commit back in the list besides clearing the files.
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), stash);
  EXPECT_EQ(redo(), "Redid Pop stash@{0}.");
  EXPECT_EQ(files(), changed);
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
}

TEST_F(StashUndo, ApplyAndDeleteAreUndoneAndAPopIsNotStoredTwice) {
  std::string older = stash_change("older", "older\n");
  std::string newer = stash_change("newer", "newer\n");
  // The newer push made the older stash stash@{1}, and the call gets both that reference and the
  // matching commit id.
  ASSERT_TRUE(apply_stash_work(repo(), "stash@{1}", older));
  EXPECT_EQ(read_file(repo() / "a.txt"), "older\n");
  EXPECT_EQ(undo(), "Undid Apply stash@{1}.");
  EXPECT_EQ(read_file(repo() / "a.txt"), "one\ntwo\n");
  EXPECT_EQ(stash_count(), "2");

  ASSERT_TRUE(delete_stash_work(repo(), "stash@{1}", older));
  EXPECT_EQ(listed(), "stash@{0} On main: newer");
  EXPECT_EQ(undo(), "Undid Delete stash@{1}.");
  EXPECT_EQ(listed(), "stash@{0} On main: older\nstash@{1} On main: newer")
      << "a stash stored back is the newest";

  // The user stores the popped stash back by hand: undo restores the files, stores nothing.
  ASSERT_TRUE(pop_stash_work(repo(), "stash@{1}", newer));
  // The pop left only the older stash, so this store brings the count to 2. The undo has to find
  // the commit already listed and leave the count there.
  git_ok(repo(), {"stash", "store", "-m", "by hand", newer});
  EXPECT_EQ(undo(), "Undid Pop stash@{1}.");
  EXPECT_EQ(read_file(repo() / "a.txt"), "one\ntwo\n");
  EXPECT_EQ(stash_count(), "2");
}

TEST_F(StashUndo, AStashDroppedByHandRestoresThePathsAndRefusesTheDrop) {
  write_file(repo() / "a.txt", "unstaged\n");
  ASSERT_TRUE(create_unstaged_stash_work(repo(), ""));
  git_ok(repo(), {"stash", "drop", "-q"});
  // The error does not mean that nothing was done: the stash cannot be dropped, but the change to
  // a.txt is back, as the next line checks.
  EXPECT_EQ(undo(), "Git failed: cannot redo because the stash no longer exists");
  EXPECT_EQ(read_file(repo() / "a.txt"), "unstaged\n");
}

// An undo drops the stash only when restoring put back every path the stash holds beyond its
// index; a path outside the captured ones would be lost with it.
TEST_F(StashUndo, TheStashIsDroppedOnlyWhenEveryPathItHoldsWasCaptured) {
  write_file(repo() / "a.txt", "staged\n");
  git_ok(repo(), {"add", "a.txt"});
  write_file(repo() / "b.txt", "unstaged\n");
  write_file(repo() / "new file.txt", "untracked\n");
  // --keep-index leaves the staged a.txt in place, and the stash records the same content in its
  // index and its working tree. That is why a.txt is not among the held paths below.
  git_ok(repo(), {"stash", "push", "-q", "--keep-index", "--include-untracked"});
  const std::string stash = id("refs/stash");
  auto held = stash_held_paths(repo(), stash);
  ASSERT_TRUE(held) << error_text(held);
  EXPECT_EQ(*held, (std::vector<std::string>{"b.txt", "new file.txt"})) << "a.txt is in the index";
  EXPECT_TRUE(ensure_stash_paths_captured(repo(), stash, {"b.txt", "new file.txt"}));
  // With new file.txt left out of the captured paths the check fails and names it; with both
  // paths, just above, it passes.
  EXPECT_EQ(error_text(ensure_stash_paths_captured(repo(), stash, {"b.txt"})),
            "Git failed: cannot undo because the stash holds new file.txt, which would not be "
            "restored");
}

}  // namespace
}  // namespace vellumark
