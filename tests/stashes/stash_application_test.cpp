/*
 * Runs the stash actions against real repositories and checks the answer, the working tree and the
 * stash list they leave. An action takes a reference such as stash@{1} together with the commit
 * the caller saw there, because references shift with every push and drop; when the two disagree,
 * nothing may change. Failures in the middle of an action come from a substitute git program that
 * fails one chosen run of a verb. Those tests therefore depend on the exact order and number of
 * git commands an action runs, and must be recounted when that sequence changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stash_fixture.h"
#include "stashes/stash_application.h"
#include "stashes/stash_guards.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::error_text;
using testing::git_ok;
using testing::read_file;
using testing::write_file;

TEST(StashIndex, OnlyDecimalDigitsBetweenTheBraces) {
  struct Row {
    std::string reference;
    std::string answer;
  };
  // The largest accepted index is the highest unsigned 64-bit value; one more is refused and does
  // not wrap round to 0. Signs, blanks and dates inside the braces are refused too, as is text
  // before the word stash.
  const std::vector<Row> rows = {
      {"stash@{0}", "0"},
      {"stash@{42}", "42"},
      {"stash@{18446744073709551615}", "18446744073709551615"},
      {"stash@{18446744073709551616}", "invalid"},
      {"stash@{}", "invalid"},
      {"stash@{-1}", "invalid"},
      {"stash@{+1}", "invalid"},
      {"stash@{yesterday}", "invalid"},
      {"stash@{1 }", "invalid"},
      {"refs/stash", "invalid"},
      {"stash@{1", "invalid"},
      {"xstash@{1}", "invalid"},
  };
  for (const Row& row : rows) {
    auto index = parse_stash_index(row.reference);
    if (row.answer == "invalid") {
      EXPECT_EQ(error_text(index), "Git failed: invalid stash reference") << row.reference;
    } else {
      ASSERT_TRUE(index) << row.reference;
      EXPECT_EQ(std::to_string(*index), row.answer) << row.reference;
    }
  }
}

class StashApplication : public testing::StashTest {};

// The interface saw stash@{1} as commit A; another push since makes stash@{1} another commit.
TEST_F(StashApplication, AStaleOrMalformedReferenceChangesNothing) {
  // This commit starts as stash@{0}, is stash@{1} after the second push and stash@{2} after the
  // third. The stale row thus pairs stash@{1} with a commit that is no longer there.
  std::string seen = stash_change("first", "first\n");
  stash_change("second", "second\n");  // first is stash@{1} now, as the interface saw it
  stash_change("third", "third\n");
  struct Row {
    std::string name;
    std::string reference;
    std::string commit;
    std::string answer;
  };
  const std::string changed = "Git failed: stash list changed; review the action again";
  // The malformed references are paired with a commit that really is stashed, so only the form of
  // the reference can be what refuses them.
  const std::vector<Row> rows = {
      {"stale", "stash@{1}", seen, changed},
      {"empty index", "stash@{}", seen, "Git failed: invalid stash reference"},
      {"negative index", "stash@{-1}", seen, "Git failed: invalid stash reference"},
      {"a date", "stash@{yesterday}", seen, "Git failed: invalid stash reference"},
      {"the ref itself", "refs/stash", seen, "Git failed: invalid stash reference"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One fingerprint is taken before the four actions and compared after them, so none of them
    // may leave a change behind.
    const std::string before = fingerprint();
    EXPECT_EQ(error_text(apply_stash_work(repo(), row.reference, row.commit)), row.answer);
    EXPECT_EQ(error_text(pop_stash_work(repo(), row.reference, row.commit)), row.answer);
    EXPECT_EQ(error_text(rename_stash_work(repo(), row.reference, row.commit, "new")), row.answer);
    // A delete compares with the listed entries only, so every row is a changed list to it.
    EXPECT_EQ(error_text(delete_stash_work(repo(), row.reference, row.commit)), changed);
    EXPECT_EQ(fingerprint(), before);
  }
  // Past the end of the list git's own text answers apply, pop and rename.
  EXPECT_TRUE(error_text(apply_stash_work(repo(), "stash@{9}", seen)).starts_with("Git failed: "));
  EXPECT_EQ(error_text(delete_stash_work(repo(), "stash@{9}", seen)), changed);
}

TEST_F(StashApplication, ApplyKeepsTheStashAndPopAndDeleteTakeItOut) {
  std::string older = stash_change("older", "older\n");
  // This stash also carries an untracked file, which the apply has to bring back along with the
  // change to a.txt.
  std::string newer = stash_change("newer", "newer\n", true);
  auto applied = apply_stash_work(repo(), "stash@{0}", newer);
  ASSERT_TRUE(applied) << error_text(applied);
  EXPECT_EQ(applied->size(), 2u);
  EXPECT_EQ(read_file(repo() / "a.txt"), "newer\n");
  EXPECT_EQ(read_file(repo() / "untracked-newer.txt"), "untracked newer\n");

  // The apply left a.txt changed and an untracked file behind. A reset does not remove untracked
  // files, so a clean follows, and the pop below then starts from a clean tree.
  git_ok(repo(), {"reset", "-q", "--hard"});
  git_ok(repo(), {"clean", "-qfd"});
  // The older stash is still stash@{1} because the apply kept the newer one. Once it is popped the
  // newer one is alone at stash@{0}, where the delete expects it.
  auto popped = pop_stash_work(repo(), "stash@{1}", older);
  ASSERT_TRUE(popped) << error_text(popped);
  ASSERT_EQ(popped->size(), 1u);
  EXPECT_EQ(popped->front().commit, newer);
  EXPECT_EQ(read_file(repo() / "a.txt"), "older\n");

  auto deleted = delete_stash_work(repo(), "stash@{0}", newer);
  ASSERT_TRUE(deleted) << error_text(deleted);
  EXPECT_TRUE(deleted->empty());
  EXPECT_EQ(read_file(repo() / "a.txt"), "older\n") << "a delete leaves the working tree alone";
}

// A stash whose staged change no longer applies to the index: the commit after it rewrote the
// line its patch needs as context, while a merge of the working tree still succeeds.
class StashFallBack : public testing::StashTest {
 protected:
  // The stashed patch adds a line after "three" with "one", "two" and "three" as context. The
  // later commit turns "one" into "ONE", so the patch no longer fits the index, while a three-way
  // merge can join both changes. The ignore rule is committed first, so build.log leaves the tree
  // clean for git and only shows whether a cleanup spares ignored files.
  std::string stash_staged_line() {
    write_file(repo() / ".gitignore", "*.log\n");
    commit_file("a.txt", "one\ntwo\nthree\n", "three lines");
    git_ok(repo(), {"add", ".gitignore"});
    git_ok(repo(), {"commit", "-q", "-m", "ignore logs"});
    write_file(repo() / "a.txt", "one\ntwo\nthree\nstaged\n");
    git_ok(repo(), {"add", "a.txt"});
    git_ok(repo(), {"stash", "push", "-q", "-m", "staged line"});
    commit_file("a.txt", "ONE\ntwo\nthree\n", "upper case");
    write_file(repo() / "build.log", "ignored output\n");
    return id("refs/stash");
  }
  // Counts the recorded git runs of one verb, which lets a test prove that a cleanup step did not
  // run at all.
  std::size_t ran(const testing::FaultGit& git, const std::string& verb) {
    std::size_t count = 0;
    for (const std::string& run : git.runs()) count += run == verb ? 1 : 0;
    return count;
  }
};

TEST_F(StashFallBack, OnACleanTreeRetriesWithoutTheIndexAndKeepsIgnoredFiles) {
  for (bool pop : {false, true}) {
    SCOPED_TRACE(pop ? "pop" : "apply");
    // Both variants need the same start, and a finished apply leaves a changed a.txt, its stash
    // and the extra commits behind.
    rebuild();
    std::string stash = stash_staged_line();
    auto done = pop ? pop_stash_work(repo(), "stash@{0}", stash)
                    : apply_stash_work(repo(), "stash@{0}", stash);
    ASSERT_TRUE(done) << error_text(done);
    EXPECT_EQ(done->size(), pop ? 0u : 1u);
    // The merge keeps "ONE" from the commit and adds the stashed line. The retry went without the
    // index, so the change is in the working tree only and the cached diff below is empty.
    EXPECT_EQ(read_file(repo() / "a.txt"), "ONE\ntwo\nthree\nstaged\n");
    EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only"}), "") << "staged state dropped";
    EXPECT_EQ(read_file(repo() / "build.log"), "ignored output\n");
  }
}

TEST_F(StashFallBack, ALocalChangeStopsTheFallBackAndGitsTextAnswers) {
  std::string stash = stash_staged_line();
  // An untracked file is enough to count as a local change. The cleanup before a retry would
  // delete it, so the retry must not start.
  write_file(repo() / "new.txt", "local\n");
  // No fault is set here: the substitute git only records what is run. It is put in place after
  // the setup, so that the setup's commands stay out of the count.
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  std::string answer = error_text(apply_stash_work(repo(), "stash@{0}", stash));
  EXPECT_TRUE(answer.starts_with("Git failed: ")) << answer;
  EXPECT_NE(answer.find("--index"), std::string::npos) << answer;
  EXPECT_EQ(ran(git, "reset") + ran(git, "clean"), 0u);
  EXPECT_EQ(read_file(repo() / "new.txt"), "local\n");
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), stash);
}

TEST_F(StashFallBack, ItsTwoFailureTexts) {
  std::string stash = stash_staged_line();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());

  // A retry has to clear away what the failed indexed attempt left, with a reset and then a clean.
  // Failing the first reset stops the action before either the clean or the plain apply.
  git.fail("reset", 1);
  std::string cleanup = error_text(apply_stash_work(repo(), "stash@{0}", stash));
  EXPECT_TRUE(cleanup.starts_with("Git failed: ")) << cleanup;
  // The error keeps git's text for the indexed attempt and adds the cleanup's failure after a
  // blank line, so neither cause is lost.
  EXPECT_NE(cleanup.find("\n\nGit suggested trying without --index, but Vellumark could not "
                         "clean up the failed indexed attempt before retrying:\nGit failed: "
                         "fatal: injected failure of reset"),
            std::string::npos)
      << cleanup;
  EXPECT_EQ(ran(git, "clean"), 0u) << "no clean after a failed reset";

  // The plain apply is the third stash run: show, the indexed attempt, then it.
  git.clear_faults();
  // The count starts afresh here: the stash runs of the first apply do not add to these three.
  git.fail("stash", 3);
  std::string fallback = error_text(apply_stash_work(repo(), "stash@{0}", stash));
  EXPECT_EQ(fallback,
            "Git failed: Restoring the stash's staged state failed, so Vellumark retried without "
            "--index. The fallback did not apply cleanly:\nfatal: injected failure of stash");
  // Neither failure may cost the user the stash.
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), stash);
}

TEST_F(StashFallBack, APopWhoseDropFailsLeavesTheChangesAndTheStash) {
  std::string stash = stash_staged_line();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  // list, show, the indexed pop, the plain apply, then the drop.
  git.fail("stash", 5);
  // The fallback of a pop applies first and drops afterwards. When the drop fails, the changes are
  // in both the working tree and the stash, instead of in neither.
  std::string answer = error_text(pop_stash_work(repo(), "stash@{0}", stash));
  EXPECT_EQ(answer, "Git failed: fatal: injected failure of stash");
  EXPECT_EQ(read_file(repo() / "a.txt"), "ONE\ntwo\nthree\nstaged\n");
  EXPECT_EQ(git_ok(repo(), {"stash", "list", "--format=%H"}), stash);
}

class StashRename : public testing::StashTest {
 protected:
  // Five stashes, "s0" oldest, "s4" newest (stash@{0}).
  std::vector<std::string> five() {
    // Index i holds the commit of "s" plus i, which is listed as stash@{4 - i}: commits[1] is
    // stash@{3} and commits[4] is stash@{0}.
    std::vector<std::string> commits;
    commits.reserve(5);
    for (int i = 0; i < 5; ++i) {
      commits.push_back(stash_change("s" + std::to_string(i), std::to_string(i) + "\n"));
    }
    return commits;
  }
};

TEST_F(StashRename, TheRenamedStashComesFirstAndTheNewerOnesMoveDown) {
  std::vector<std::string> commits = five();
  // The stash s1 moves from stash@{3} to the front under its trimmed name. That pushes s4, s3 and
  // s2 down one place each, while s0 stays at stash@{4}. The commit itself stays the same, so
  // callers can still find the stash by it.
  auto renamed = rename_stash_work(repo(), "stash@{3}", commits[1], "  renamed  ");
  ASSERT_TRUE(renamed) << error_text(renamed);
  EXPECT_EQ(listed(),
            "stash@{0} renamed\nstash@{1} On main: s4\nstash@{2} On main: s3\n"
            "stash@{3} On main: s2\nstash@{4} On main: s0");
  ASSERT_EQ(renamed->size(), 5u);
  EXPECT_EQ(renamed->front().commit, commits[1]);
  EXPECT_EQ(renamed->front().message, "renamed");

  // A stash already at the front must not be counted as moved: dropping the entry one place
  // further down, as for an older stash, would remove s4 here.
  auto newest = rename_stash_work(repo(), "stash@{0}", commits[1], "again");
  ASSERT_TRUE(newest) << error_text(newest);
  EXPECT_EQ(listed(),
            "stash@{0} again\nstash@{1} On main: s4\nstash@{2} On main: s3\n"
            "stash@{3} On main: s2\nstash@{4} On main: s0")
      << "the newest keeps its place and nothing else goes";
  ASSERT_EQ(newest->size(), 5u);
  EXPECT_EQ(newest->front().commit, commits[1]);

  EXPECT_EQ(error_text(rename_stash_work(repo(), "stash@{0}", commits[1], " \t ")),
            "Git failed: stash message cannot be empty");
  // Both arguments are wrong here, as commits[0] is the oldest stash and the message is blank. The
  // answer shows which check comes first.
  EXPECT_EQ(error_text(rename_stash_work(repo(), "stash@{0}", commits[0], " ")),
            "Git failed: stash list changed; review the action again")
      << "the reference is checked before the message";
}

TEST_F(StashRename, AFailingDropTakesTheStoredEntryOutAndReportsTheDropsError) {
  std::vector<std::string> commits = five();
  const std::string before = listed();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  // Only the second stash run fails, so the drop that undoes the store can still succeed.
  git.fail("stash", 2);  // the store, then this drop
  EXPECT_EQ(error_text(rename_stash_work(repo(), "stash@{3}", commits[1], "renamed")),
            "Git failed: fatal: injected failure of stash");
  EXPECT_EQ(listed(), before);
  std::vector<std::string> logged = logged_commands();
  // Guards the step back by three from the end below. Only the last three commands are compared,
  // since others may be logged before them.
  ASSERT_GE(logged.size(), 3u);
  // Storing the renamed entry at the front moves the old one from stash@{3} to stash@{4}, so that
  // is the one to drop. When this fails, stash@{0} is the entry just stored, and dropping it
  // brings back the old list.
  EXPECT_EQ(std::vector<std::string>(logged.end() - 3, logged.end()),
            (std::vector<std::string>{
                "git stash store -m renamed --end-of-options " + commits[1],
                "git stash drop --end-of-options 'stash@{4}'",
                "git stash drop --end-of-options 'stash@{0}'",
            }));

  // The newest stash is dropped and stored again; a failing store puts the old message back.
  git.clear_faults();
  git.fail("stash", 3);  // the list read, the drop, then this store
  // The undo above left the list as it was, so commits[4] is still stash@{0}. Only the third stash
  // run fails, which lets the following store put the dropped commit back under its old message.
  EXPECT_EQ(error_text(rename_stash_work(repo(), "stash@{0}", commits[4], "renamed")),
            "Git failed: fatal: injected failure of stash");
  EXPECT_EQ(listed(), before);
}

}  // namespace
}  // namespace vellumark
