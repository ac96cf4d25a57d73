#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "repository/snapshot_cache.h"
#include "support/fault_git.h"
#include "working_tree/patch/patch_action_fixture.h"
#include "working_tree/status_fixtures.h"
#include "working_tree/working_tree_status_query.h"

namespace vellumark {
namespace {

using contract::WorkingTreeHunkAction;
using testing::git_in;
using testing::git_ok;
using testing::kDiscard;
using testing::kStage;
using testing::kUnstage;
using testing::numbered_lines;
using testing::outcome;
using testing::read_file;

class HunkAction : public testing::PatchActionTest {
 public:
  // Thirty numbered lines committed, then lines 5 and 15 changed: two hunks with three lines of
  // context, one with the view's wider context.
  void two_changes_ten_lines_apart() {
    write("n.txt", numbered_lines(30));
    git_ok(repo(), {"add", "n.txt"});
    git_ok(repo(), {"commit", "-q", "-m", "numbers"});
    std::string changed = numbered_lines(30);
    changed.replace(changed.find("\n5\n") + 1, 1, "five");
    changed.replace(changed.find("\n15\n") + 1, 2, "fifteen");
    write("n.txt", changed);
  }
};

// The view shows more context than the hunks the backend counts, so the same index can name
// another hunk: its fingerprint tells them apart before anything is applied.
TEST_F(HunkAction, AFingerprintOfAnotherHunkAtThatIndexIsRefusedAndNothingChanges) {
  two_changes_ten_lines_apart();
  std::vector<PatchLine> wide = shown("n.txt", false, 11);
  ASSERT_EQ(std::count_if(wide.begin(), wide.end(),
                          [](const PatchLine& l) { return l.kind == PatchLineKind::Hunk; }),
            1);
  std::string before = state();
  EXPECT_EQ(hunk("n.txt", false, 0, kStage, *hunk_fingerprint(wide, 0)),
            "Git failed: selected hunk changed since it was reviewed");
  EXPECT_EQ(hunk("n.txt", false, 0, kDiscard, *hunk_fingerprint(wide, 0)),
            "Git failed: selected hunk changed since it was reviewed");
  EXPECT_EQ(state(), before);
  EXPECT_EQ(undo_count(), 0u);

  // Found in the three-line form, the second hunk alone is staged.
  EXPECT_EQ(hunk("n.txt", false, 1, kStage, fingerprint_of("n.txt", false, 1)), "ok");
  std::string staged = cached_diff();
  EXPECT_NE(staged.find("-15\n+fifteen\n"), std::string::npos) << staged;
  EXPECT_EQ(staged.find("five"), std::string::npos) << staged;
  EXPECT_EQ(std::count(staged.begin(), staged.end(), '@'), 4) << staged;
}

TEST_F(HunkAction, AfterStagingTheSecondOfThreeHunksItsOldFingerprintNamesNoHunk) {
  write("n.txt", numbered_lines(40));
  git_ok(repo(), {"add", "n.txt"});
  git_ok(repo(), {"commit", "-q", "-m", "numbers"});
  std::string changed = numbered_lines(40);
  for (const char* line : {"\n5\n", "\n20\n", "\n35\n"}) {
    std::size_t at = changed.find(line) + 1;
    changed.insert(at, "x");
  }
  write("n.txt", changed);
  std::string second = fingerprint_of("n.txt", false, 1);
  std::string third = fingerprint_of("n.txt", false, 2);
  EXPECT_EQ(hunk("n.txt", false, 1, kStage, second), "ok");
  EXPECT_EQ(git_in(repo(), {"diff", "--cached", "--numstat"}).out, "1\t1\tn.txt\n");
  EXPECT_NE(cached_diff().find("+x20\n"), std::string::npos);

  // Position 1 is now the former third hunk, with another old start.
  std::string before = state();
  EXPECT_EQ(hunk("n.txt", false, 1, kStage, second),
            "Git failed: selected hunk changed since it was reviewed");
  EXPECT_EQ(hunk("n.txt", false, 1, kStage, third),
            "Git failed: selected hunk changed since it was reviewed");
  EXPECT_EQ(state(), before);
  EXPECT_EQ(hunk("n.txt", false, 1, kStage, fingerprint_of("n.txt", false, 1)), "ok");
  EXPECT_NE(cached_diff().find("+x35\n"), std::string::npos);
  EXPECT_EQ(worktree_diff().find("x35"), std::string::npos);
}

TEST_F(HunkAction, StageAndUnstageAreUndoneThroughTheJournalAndDiscardRecordsNothing) {
  write("a.txt", "b\n");
  std::string index_before = index_listing();
  EXPECT_EQ(hunk("a.txt", false, 0, kStage, fingerprint_of("a.txt", false, 0)), "ok");
  EXPECT_EQ(git_ok(repo(), {"show", ":0:a.txt"}), "b");
  ASSERT_EQ(undo_count(), 1u);
  EXPECT_EQ(undo(), "Undid Apply working-tree hunk.");
  EXPECT_EQ(index_listing(), index_before);
  EXPECT_EQ(redo(), "Redid Apply working-tree hunk.");

  EXPECT_EQ(hunk("a.txt", true, 0, kUnstage, fingerprint_of("a.txt", true, 0)), "ok");
  EXPECT_EQ(index_listing(), index_before);
  EXPECT_EQ(undo_count(), 2u);

  EXPECT_EQ(hunk("a.txt", false, 0, kDiscard), "ok");
  EXPECT_EQ(read_file(repo() / "a.txt"), "a\n");
  EXPECT_EQ(undo_count(), 2u);
}

TEST_F(HunkAction, RefusalsChangeNothing) {
  write("bin.dat", std::string("\0\1\2", 3));
  git_ok(repo(), {"add", "bin.dat"});
  git_ok(repo(), {"commit", "-q", "-m", "binary"});
  write("bin.dat", std::string("\0\3\4", 3));
  write("a.txt", "b\n");
  git_ok(repo(), {"add", "a.txt"});
  write("a.txt", "c\n");
  write("new.txt", "new\n");
  std::filesystem::permissions(repo() / "src/a.txt", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  struct Row {
    const char* file;
    bool staged;
    std::size_t position;
    WorkingTreeHunkAction action;
    std::optional<std::string> fingerprint;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"gone.txt", false, 0, kStage, {}, "selected file is no longer changed"},
      {"new.txt", false, 0, kStage, {}, "the selected hunk cannot be changed from this file state"},
      {"a.txt", true, 0, kStage, {}, "a staged hunk cannot be staged again"},
      {"a.txt", false, 0, kUnstage, {}, "an unstaged hunk cannot be unstaged"},
      {"a.txt", true, 0, kDiscard, {}, "staged changes must be unstaged before discarding"},
      {"a.txt", false, 1, kStage, {}, "selected hunk no longer exists"},
      {"a.txt", false, 1, kStage, "0", "selected hunk is no longer available"},
      {"bin.dat", false, 0, kStage, {}, "selected file has no textual hunks"},
      {"src/a.txt", false, 0, kStage, {}, "selected file has no textual hunks"},
      {"src/a.txt", true, 0, kUnstage, {}, "selected file is not staged"},
  };
  std::string before = state();
  for (const Row& row : rows) {
    EXPECT_EQ(hunk(row.file, row.staged, row.position, row.action, row.fingerprint),
              std::string("Git failed: ") + row.message)
        << row.file;
  }
  EXPECT_EQ(state(), before);
  EXPECT_EQ(undo_count(), 0u);
}

// Unstaging a hunk of a staged rename takes the rename back: the source path changes too, and
// undo gives both entries back.
TEST_F(HunkAction, AHunkOfAStagedRenameIsUndoneWithItsSourcePath) {
  write("long.txt", numbered_lines(20));
  git_ok(repo(), {"add", "long.txt"});
  git_ok(repo(), {"commit", "-q", "-m", "long"});
  git_ok(repo(), {"mv", "long.txt", "moved.txt"});
  std::string changed = numbered_lines(20);
  changed.replace(changed.find("\n10\n") + 1, 2, "ten");
  write("moved.txt", changed);
  git_ok(repo(), {"add", "moved.txt"});
  std::string index_before = index_listing();
  EXPECT_EQ(hunk("moved.txt", true, 0, kUnstage, fingerprint_of("moved.txt", true, 0)), "ok");
  EXPECT_NE(index_listing(), index_before);
  EXPECT_EQ(undo(), "Undid Apply working-tree hunk.");
  EXPECT_EQ(index_listing(), index_before);
}

// Bytes that are not UTF-8 reach the index unchanged; the fingerprint is taken over the text
// with replacement characters, as the view shows it.
TEST_F(HunkAction, AFileInAnotherEncodingIsStagedByteForByte) {
  write("latin.txt", "caf\xe9\n");
  git_ok(repo(), {"add", "latin.txt"});
  git_ok(repo(), {"commit", "-q", "-m", "latin"});
  write("latin.txt", "caf\xe9 cr\xe8me\n");
  EXPECT_EQ(hunk("latin.txt", false, 0, kStage, fingerprint_of("latin.txt", false, 0)), "ok");
  EXPECT_EQ(git_in(repo(), {"show", ":0:latin.txt"}).out, "caf\xe9 cr\xe8me\n");
}

// A git that refuses the patch leaves index and file as they were, and its words are shown.
TEST_F(HunkAction, AFailedApplyIsReportedWithNothingJournaled) {
  write("a.txt", "b\n");
  std::string before = state();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git.fail("apply", 1);
  std::string result = hunk("a.txt", false, 0, kStage, fingerprint_of("a.txt", false, 0));
  EXPECT_TRUE(result.starts_with("Git failed: ")) << result;
  EXPECT_EQ(state(), before);
  EXPECT_EQ(undo_count(), 0u);
}

// A hunk staged right after the status poll the window shows it from: the repository's place
// is the poll's snapshot, so git runs only for what the action itself reads and writes.
TEST_F(HunkAction, StagingAHunkAfterAPollReadsNothingThePollRead) {
  testing::ShortSettleTime settle_time;
  two_changes_ten_lines_apart();
  testing::settle();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  ASSERT_TRUE(query_working_tree_status_work(call(), 1));
  git.clear_faults();
  EXPECT_EQ(hunk("n.txt", false, 0, kStage), "ok");
  // The status finds the file's entry, the diff its hunk; the index entry and its content are
  // captured for undo before the apply, and the entry again after it.
  EXPECT_EQ(git.runs(), (std::vector<std::string>{"status", "diff", "ls-files", "cat-file", "apply",
                                                  "ls-files"}));
  EXPECT_NE(cached_diff().find("+five\n"), std::string::npos);

  // The index changed: the next action inspects afresh.
  git.clear_faults();
  EXPECT_EQ(hunk("n.txt", false, 0, kStage), "ok");
  EXPECT_EQ(std::ranges::count(git.runs(), "symbolic-ref"), 1);
}

}  // namespace
}  // namespace vellumark
