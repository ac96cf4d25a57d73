/*
 * Runs the discard actions on a test repository and checks both the answer and what is left on
 * disk. The outcome helper turns a result into one string, "ok" or the error text, so a table row
 * can name the exact refusal. Refusal tests take the fixture's fingerprint just before the call
 * and compare it afterwards, while success tests read the files, the index or the undo count. The
 * later tests work in two steps: discard_confirmation_fingerprint captures what the user is shown,
 * and the discard gets that value back and must refuse if what it covers has changed since.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "support/fault_git.h"
#include "working_tree/actions/discard_changes.h"
#include "working_tree_actions_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::outcome;
using testing::read_file;
using testing::TempDir;

// These helpers pass no confirmation fingerprint. Tests of the changed-since-asked refusals call
// the work functions directly with the extra argument.
class DiscardChanges : public testing::WorkingTreeActionsTest {
 public:
  std::string discard(const std::string& file) {
    return outcome(discard_working_tree_path_work(repo().string(), file));
  }
  std::string discard_all() {
    return outcome(discard_all_working_tree_changes_work(repo().string()));
  }
};

TEST_F(DiscardChanges, RefusalsLeaveIndexFilesAndHeadAsTheyWere) {
  struct Row {
    const char* name;
    // Runs after rebuild(), so a row sets up its state from a fresh repository and not from what
    // the row before left.
    std::function<void(DiscardChanges&)> prepare;
    const char* file;
    const char* message;
  };
  // Two refusals are told apart here. A file that is listed but in the wrong state (staged only,
  // conflicted, ignored) cannot be discarded, while a path with no entry of its own has no
  // changes. The folder row belongs to the second kind: src/a.txt is changed, but the path asked
  // for is src, and a folder must not stand for the files in it.
  const std::vector<Row> rows = {
      {"staged only",
       [](DiscardChanges& t) {
         // After the add, the file and the index both hold "staged", so there is no working-tree
         // difference left to throw away.
         t.write("a.txt", "staged\n");
         git_ok(t.repo(), {"add", "a.txt"});
       },
       "a.txt", "Git failed: selected file cannot be discarded from its current state"},
      {"conflicted", [](DiscardChanges& t) { t.conflicted(); }, "a.txt",
       "Git failed: selected file cannot be discarded from its current state"},
      {"ignored", [](DiscardChanges& t) { t.write("noise.log", "x\n"); }, "noise.log",
       "Git failed: selected file cannot be discarded from its current state"},
      {"a folder", [](DiscardChanges& t) { t.write("src/a.txt", "changed\n"); }, "src",
       "Git failed: selected file has no working-tree changes"},
      {"unchanged", [](DiscardChanges&) {}, "a.txt",
       "Git failed: selected file has no working-tree changes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rebuild();
    row.prepare(*this);
    // Taken after prepare, because prepare itself changes the repository; the comparison must
    // cover the discard alone.
    const std::string before = fingerprint();
    EXPECT_EQ(discard(row.file), row.message);
    EXPECT_EQ(fingerprint(), before);
  }
}

// The status never lists a file behind a link, but one may take a listed folder's place.
TEST_F(DiscardChanges, AnUntrackedFileBehindAFolderLinkLeadingOutIsNotDeleted) {
  TempDir outside;
  testing::write_file(outside / "victim.txt", "keep\n");
  std::filesystem::create_directory_symlink(outside.path(), repo() / "out");
  // This link stays within the repository folder but leads into .git, and it must be refused like
  // one that leads outside.
  std::filesystem::create_directory_symlink(repo() / ".git", repo() / "git-folder");
  struct Row {
    const char* file;
    const char* message;
  };
  // The removal step is called directly, so its own path checks answer here. "./a.txt" is refused
  // for its spelling although it names a file in the worktree. "missing/x.txt" fails on its absent
  // parent, while "gone.txt" has the repository root as parent and fails on the file itself.
  for (const Row& row : std::vector<Row>{
           {"out/victim.txt", "Git failed: selected file path is outside the repository worktree"},
           {"git-folder/HEAD", "Git failed: selected file path is outside the repository worktree"},
           {"../victim.txt", "Git failed: selected file path is outside the repository worktree"},
           {"./a.txt", "Git failed: selected file path is outside the repository worktree"},
           {"missing/x.txt", "Git failed: selected file parent does not exist"},
           {"gone.txt", "Git failed: selected untracked file no longer exists"},
           {"src", "Git failed: discarding untracked directories is not supported"},
       }) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(outcome(remove_untracked_file(repo(), row.file)), row.message);
  }
  // The messages alone would not show that nothing was deleted before the refusal, so the targets
  // behind both links are looked at too.
  EXPECT_EQ(read_file(outside / "victim.txt"), "keep\n");
  EXPECT_TRUE(std::filesystem::exists(repo() / ".git" / "HEAD"));
}

TEST_F(DiscardChanges, OneFileGoesBackToTheIndexOrIsDeleted) {
  // The file ends up with three contents: "a" in HEAD, "staged" in the index and "staged and more"
  // on disk. Reading back "staged" after the discard proves that the restore comes from the index
  // and not from HEAD.
  write("a.txt", "staged\n");
  git_ok(repo(), {"add", "a.txt"});
  write("a.txt", "staged and more\n");
  std::filesystem::remove(repo() / "srcx/c.txt");
  write("src/new/untracked.txt", "u\n");
  EXPECT_EQ(discard("a.txt"), "ok");
  EXPECT_EQ(read_file(repo() / "a.txt"), "staged\n");
  EXPECT_EQ(discard("srcx/c.txt"), "ok");
  EXPECT_EQ(read_file(repo() / "srcx/c.txt"), "srcx c\n");
  EXPECT_EQ(discard("src/new/untracked.txt"), "ok");
  EXPECT_FALSE(std::filesystem::exists(repo() / "src/new/untracked.txt"));
  // The folder stays although its one file is gone: discarding an untracked file does not clear
  // away the empty parent.
  EXPECT_TRUE(std::filesystem::is_directory(repo() / "src/new"));
  // A link is deleted itself, never what it names.
  std::filesystem::create_symlink("a.txt", repo() / "link");
  EXPECT_EQ(discard("link"), "ok");
  EXPECT_EQ(read_file(repo() / "a.txt"), "staged\n");
  // Each restore of a tracked file stands in the journal as an entry that cannot be undone.
  EXPECT_EQ(undo_count(), 2u);
}

TEST_F(DiscardChanges, DiscardAllReturnsToHeadAndKeepsIgnoredFiles) {
  write("a.txt", "changed\n");
  // Staged and otherwise unchanged, this file would be refused by the single-file discard.
  // Discarding everything goes back to HEAD, so the staged change has to go as well.
  write("src/a.txt", "staged\n");
  git_ok(repo(), {"add", "src/a.txt"});
  std::filesystem::remove(repo() / "srcx/c.txt");
  write("new/untracked.txt", "u\n");
  write("noise.log", "ignored\n");
  ASSERT_EQ(discard_all(), "ok");
  // An empty status covers the edit, the staged change, the deleted file and the untracked file in
  // one check.
  EXPECT_EQ(git_ok(repo(), {"status", "--porcelain", "--untracked-files=all"}), "");
  EXPECT_EQ(read_file(repo() / "noise.log"), "ignored\n");
  EXPECT_EQ(undo_count(), 1u);  // the discard's, which cannot be undone
}

// With no commit there is no HEAD content to return to, so a staged file is dropped from the index
// and also deleted from disk.
TEST_F(DiscardChanges, DiscardAllBeforeTheFirstCommitEmptiesIndexAndListedFiles) {
  unborn();
  write(".gitignore", "*.log\n");
  write("staged.txt", "s\n");
  git_ok(repo(), {"add", "staged.txt"});
  write("dir/untracked.txt", "u\n");
  write("noise.log", "ignored\n");
  ASSERT_EQ(discard_all(), "ok");
  EXPECT_EQ(git_ok(repo(), {"ls-files"}), "");
  EXPECT_FALSE(std::filesystem::exists(repo() / "staged.txt"));
  EXPECT_FALSE(std::filesystem::exists(repo() / "dir/untracked.txt"));
  EXPECT_FALSE(std::filesystem::exists(repo() / ".gitignore"));
  // The .gitignore that shields this file is untracked and is deleted in the same run. A list of
  // untracked files made after that deletion would include noise.log, so the targets must be
  // settled beforehand.
  EXPECT_EQ(read_file(repo() / "noise.log"), "ignored\n");
}

// Every deletion target is checked first: a nested repository refuses before the reset.
TEST_F(DiscardChanges, DiscardAllRefusesANestedRepositoryBeforeResetting) {
  write("a.txt", "changed\n");
  write("untracked.txt", "u\n");
  std::filesystem::create_directories(repo() / "nested");
  // Git reports a nested repository as a single untracked folder and not file by file, which is
  // what leads to the refusal for untracked directories.
  git_ok(repo() / "nested", {"init", "-q"});
  const std::string before = fingerprint();
  EXPECT_EQ(discard_all(), "Git failed: discarding untracked directories is not supported");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(DiscardChanges, AFailedResetDeletesNothing) {
  write("a.txt", "changed\n");
  write("untracked.txt", "u\n");
  testing::FaultGit git(work_ / "fault-git");
  // Makes the actions run the fault-injecting program in place of git. It is declared after that
  // program, so it goes out of scope first.
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git.fail("reset", 1);
  const std::string before = fingerprint();
  std::string failed = discard_all();
  EXPECT_TRUE(failed.starts_with("Git failed: ")) << failed;
  // The untracked file must still be there. Deleting before the reset would lose it even though
  // the discard as a whole failed.
  EXPECT_EQ(fingerprint(), before);
  git.clear_faults();
  // Output on stderr is not a failure by itself, so the second attempt must succeed despite the
  // noise.
  git.add_stderr_noise();
  EXPECT_EQ(discard_all(), "ok");
  EXPECT_FALSE(std::filesystem::exists(repo() / "untracked.txt"));
  EXPECT_EQ(read_file(repo() / "a.txt"), "a\n");
}

// A discard throws away what the user was shown when asked, and nothing saved after that.
TEST_F(DiscardChanges, AChangeMadeAfterTheQuestionRefusesTheDiscard) {
  struct Row {
    const char* name;
    std::optional<std::string> file;  // the one file discarded; everything when none
    std::function<void(DiscardChanges&)> after_question;
    const char* message;
  };
  constexpr const char* kFileChanged =
      "Git failed: selected file changed; review the discard again";
  constexpr const char* kTreeChanged = "Git failed: working tree changed; review the discard again";
  // The staged row gets the state refusal and not "file changed": once a.txt is added, it no
  // longer differs from the index. The clean-file row edits src/a.txt, which was not among the
  // changes shown, yet a whole-tree question covers that file too.
  const std::vector<Row> rows = {
      {"one file edited again", "a.txt", [](DiscardChanges& t) { t.write("a.txt", "later\n"); },
       kFileChanged},
      {"one file staged meanwhile", "a.txt",
       [](DiscardChanges& t) {
         git_ok(t.repo(), {"add", "a.txt"});
       },
       "Git failed: selected file cannot be discarded from its current state"},
      {"one untracked file rewritten", "new.txt",
       [](DiscardChanges& t) { t.write("new.txt", "rewritten\n"); }, kFileChanged},
      {"everything, a file edited again", std::nullopt,
       [](DiscardChanges& t) { t.write("a.txt", "later\n"); }, kTreeChanged},
      {"everything, a clean file edited", std::nullopt,
       [](DiscardChanges& t) { t.write("src/a.txt", "later\n"); }, kTreeChanged},
      {"everything, a new untracked file", std::nullopt,
       [](DiscardChanges& t) { t.write("newer.txt", "newer\n"); }, kTreeChanged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rebuild();
    write("a.txt", "shown\n");
    write("new.txt", "shown\n");
    // The same row.file goes to the question and to the discard below; no file means the whole
    // tree in both places.
    auto shown = discard_confirmation_fingerprint(repo().string(), row.file);
    ASSERT_TRUE(shown) << shown.error().text();
    row.after_question(*this);
    // Taken after the late change, so the comparison shows that the refusal keeps that newer work.
    const std::string before = fingerprint();
    std::string answer =
        row.file ? outcome(discard_working_tree_path_work(repo().string(), *row.file, *shown))
                 : outcome(discard_all_working_tree_changes_work(repo().string(), *shown));
    EXPECT_EQ(answer, row.message);
    EXPECT_EQ(fingerprint(), before);
  }
}

// A file that was deleted when the user was asked and is written again since is new work: the
// index's content would replace it.
TEST_F(DiscardChanges, AFileDeletedWhenAskedAndWrittenAgainRefuses) {
  std::filesystem::remove(repo() / "src/a.txt");
  auto shown = discard_confirmation_fingerprint(repo().string(), "src/a.txt");
  // A missing file must still yield a fingerprint, since its absence is the state the user was
  // shown.
  ASSERT_TRUE(shown) << shown.error().text();
  write("src/a.txt", "new work\n");
  EXPECT_EQ(outcome(discard_working_tree_path_work(repo().string(), "src/a.txt", *shown)),
            "Git failed: selected file changed; review the discard again");
  EXPECT_EQ(read_file(repo() / "src/a.txt"), "new work\n");
}

TEST_F(DiscardChanges, WhatTheQuestionShowedIsDiscarded) {
  write("a.txt", "shown\n");
  write("new.txt", "shown\n");
  auto one = discard_confirmation_fingerprint(repo().string(), "a.txt");
  ASSERT_TRUE(one);
  // A change to another file, or a new file beside it, is not part of this question.
  write("src/a.txt", "elsewhere\n");
  write("newer.txt", "newer\n");
  EXPECT_EQ(outcome(discard_working_tree_path_work(repo().string(), "a.txt", *one)), "ok");
  EXPECT_EQ(read_file(repo() / "a.txt"), "a\n");
  EXPECT_EQ(read_file(repo() / "newer.txt"), "newer\n");

  // The first fingerprint covered a.txt alone. Discarding the rest needs a new question, asked now
  // that src/a.txt, new.txt and newer.txt are what remains.
  auto all = discard_confirmation_fingerprint(repo().string(), std::nullopt);
  ASSERT_TRUE(all);
  EXPECT_EQ(outcome(discard_all_working_tree_changes_work(repo().string(), *all)), "ok");
  EXPECT_FALSE(std::filesystem::exists(repo() / "new.txt"));
  EXPECT_EQ(read_file(repo() / "src/a.txt"), "src a\n");
}

}  // namespace
}  // namespace vellumark
