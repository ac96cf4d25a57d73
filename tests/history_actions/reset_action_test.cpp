/*
 * Plans resets on a small real repository and then runs them. A plan tells which commits and files
 * the branch would leave, how to return, and a fingerprint of the working tree; the run takes the
 * target, the head and optionally that fingerprint. The tests check the plan for targets behind,
 * beside and ahead of the branch, then the effect of each mode, and last the rule that a hard
 * reset needs a fingerprint matching the present tree if that tree has local changes.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/reset_action.h"
#include "history_actions_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;

class ResetAction : public testing::HistoryActionsTest {};

TEST_F(ResetAction, PlansTellWhatTheBranchLeavesAndHowToReturn) {
  // The target is two commits behind, so exactly those two leave the branch, listed newest first.
  auto back = plan_reset_preview(repo(), "main~2");
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->target, id("main~2"));
  EXPECT_EQ(back->head, id("main"));
  EXPECT_EQ(back->subject, "first");
  ASSERT_EQ(back->commits.size(), 2u);
  EXPECT_EQ(back->commits[0].subject, "third");
  EXPECT_EQ(back->commit_count, 2u);
  EXPECT_TRUE(back->target_reachable_from_head);
  EXPECT_EQ(back->recovery_command, "git reset --hard " + id("main"));
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_EQ(back->files[1].path, "b.txt");
  // Statuses read from the target to the head: b.txt came after main~2, so it counts as added.
  EXPECT_EQ(back->files[1].status, "A");

  auto itself = plan_reset_preview(repo(), "HEAD");
  ASSERT_TRUE(itself);
  EXPECT_TRUE(itself->commits.empty());
  EXPECT_TRUE(itself->files.empty());
  EXPECT_TRUE(itself->target_reachable_from_head);

  // The target sits on another line of history, so the two commits of main that it lacks would
  // leave the branch.
  auto other_line = plan_reset_preview(repo(), "side");
  ASSERT_TRUE(other_line);
  EXPECT_FALSE(other_line->target_reachable_from_head);
  EXPECT_EQ(other_line->commit_count, 2u);

  // The target already contains main: no commit leaves, yet files still change. It is not
  // reachable from HEAD because it lies ahead of it.
  auto ahead = plan_reset_preview(repo(), "merged");
  ASSERT_TRUE(ahead);
  EXPECT_TRUE(ahead->commits.empty());
  EXPECT_FALSE(ahead->target_reachable_from_head);
  EXPECT_EQ(ahead->files.size(), 3u);
  // A file that exists only in the target shows as deleted, by the same direction from target to
  // head.
  EXPECT_EQ(ahead->files[0].status, "D");
}

TEST_F(ResetAction, EachModeMovesWhatItSays) {
  struct Row {
    contract::ResetMode mode;
    bool index_kept;
    bool file_kept;
  };
  const std::vector<Row> rows = {{contract::ResetMode::Soft, true, true},
                                 {contract::ResetMode::Mixed, false, true},
                                 {contract::ResetMode::Hard, false, false}};
  for (const Row& row : rows) {
    // Each reset moves the branch and may overwrite files, so every row starts from a fresh
    // repository.
    rebuild();
    // An unstaged edit, which shows whether the mode keeps the working file.
    write_file(repo() / "a.txt", "local\n");
    const std::string head = id("HEAD");
    auto plan = plan_reset_preview(repo(), "main~1");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->dirty_paths, (std::vector<std::string>{"a.txt"}));
    auto result =
        execute_reset_work(repo(), plan->target, head, row.mode, plan->worktree_fingerprint);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->commit, plan->target);
    EXPECT_EQ(id("HEAD"), plan->target);
    std::string staged = git_ok(repo(), {"diff", "--cached", "--name-only"});
    // The last commit brought b.txt. A soft reset leaves it in the index, where it differs from
    // the new HEAD and is listed as staged; the mixed and hard modes set the index to the target,
    // so the list is empty.
    EXPECT_EQ(staged == "b.txt", row.index_kept);
    EXPECT_EQ(read_file(repo() / "a.txt") == "local\n", row.file_kept);
    // The closing "--" makes git take the id as a revision and never as a path.
    EXPECT_EQ(logged_commands().back(),
              "git reset " +
                  std::string(row.mode == contract::ResetMode::Soft    ? "--soft"
                              : row.mode == contract::ResetMode::Mixed ? "--mixed"
                                                                       : "--hard") +
                  " " + plan->target + " --");
  }
}

// A hard reset runs over the local changes its plan showed and nothing saved since; the soft
// and mixed modes keep every file and so never refuse for them.
TEST_F(ResetAction, AHardResetRefusesLocalChangesItsPlanDidNotShow) {
  struct Row {
    const char* name;
    std::function<void(ResetAction&)> before_plan;
    std::function<void(ResetAction&)> after_plan;
    bool pass_plan;  // the caller hands back what the plan showed
  };
  // The changes made after the plan cover contents, a new untracked file and the index alone:
  // staging a shown edit alters no file and still makes the plan stale. In the last row nothing
  // changes, but the caller passes no fingerprint for a dirty tree.
  const std::vector<Row> rows = {
      {"a clean file edited", [](ResetAction&) {},
       [](ResetAction& t) { write_file(t.repo() / "a.txt", "edited later\n"); }, true},
      {"a shown edit edited again",
       [](ResetAction& t) { write_file(t.repo() / "a.txt", "shown\n"); },
       [](ResetAction& t) { write_file(t.repo() / "a.txt", "shown and more\n"); }, true},
      {"a new untracked file", [](ResetAction&) {},
       [](ResetAction& t) { write_file(t.repo() / "new.txt", "new\n"); }, true},
      {"a shown change staged", [](ResetAction& t) { write_file(t.repo() / "a.txt", "shown\n"); },
       [](ResetAction& t) {
         git_ok(t.repo(), {"add", "a.txt"});
       },
       true},
      {"a dirty tree the caller did not show",
       [](ResetAction& t) { write_file(t.repo() / "a.txt", "shown\n"); }, [](ResetAction&) {},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rebuild();
    row.before_plan(*this);
    auto plan = plan_reset_preview(repo(), "main~1");
    ASSERT_TRUE(plan) << plan.error().text();
    row.after_plan(*this);
    std::optional<std::string> shown;
    if (row.pass_plan) shown = plan->worktree_fingerprint;
    // Taken after the late change, so the comparison below proves that the refused reset touched
    // nothing.
    const std::string before = fingerprint();
    auto hard =
        execute_reset_work(repo(), plan->target, plan->head, contract::ResetMode::Hard, shown);
    EXPECT_EQ(error_of(hard), "Git failed: working tree changed; review the reset action again");
    EXPECT_EQ(fingerprint(), before);
    // Uses the same stale fingerprint or none. It can follow in the same repository because the
    // refused hard reset left HEAD where the plan saw it.
    auto mixed =
        execute_reset_work(repo(), plan->target, plan->head, contract::ResetMode::Mixed, shown);
    EXPECT_TRUE(mixed) << error_of(mixed);
  }
}

TEST_F(ResetAction, AHardResetOverWhatItsPlanShowedRuns) {
  write_file(repo() / "a.txt", "shown\n");
  write_file(repo() / "untracked.txt", "shown too\n");
  auto plan = plan_reset_preview(repo(), "main~1");
  ASSERT_TRUE(plan);
  auto hard = execute_reset_work(repo(), plan->target, plan->head, contract::ResetMode::Hard,
                                 plan->worktree_fingerprint);
  ASSERT_TRUE(hard) << error_of(hard);
  EXPECT_EQ(id("HEAD"), plan->target);
  // The shown edit is overwritten with the content of main~1.
  EXPECT_EQ(read_file(repo() / "a.txt"), "one\ntwo\n");

  // A plan of a clean tree needs nothing handed back.
  std::filesystem::remove(repo() / "untracked.txt");
  // The untracked file had to be removed first: a hard reset leaves it in place, and it would
  // count as a local change. With a clean tree the fingerprint argument can be left out.
  auto again = plan_reset_preview(repo(), "HEAD");
  ASSERT_TRUE(again);
  EXPECT_TRUE(execute_reset_work(repo(), again->target, again->head, contract::ResetMode::Hard));
}

}  // namespace
}  // namespace vellumark
