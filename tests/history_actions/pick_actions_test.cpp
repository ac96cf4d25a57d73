/*
 * Checks previews and executions of reverts and cherry-picks, which share their rules but differ
 * in the action word and in whether the commit must lie inside or outside the history of HEAD. For
 * a merge commit a mainline number picks the parent to compare with: a preview can do without it,
 * an execution cannot. Previews take names, while executions take ids along with the HEAD they
 * were planned for. The last tests run the commands for real and look at the new commit, the log,
 * the undo journal and the state after a conflict.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/pick_execution.h"
#include "history_actions/pick_plan.h"
#include "history_actions/preflight.h"
#include "history_actions_fixture.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;

class PickActions : public testing::HistoryActionsTest {};

TEST_F(PickActions, MainlineRulesOfBothPlans) {
  struct Row {
    std::string commit;
    std::optional<std::uint64_t> mainline;
    std::string refusal;  // with "{}" for the action word; empty: planned
  };
  // An ordinary commit refuses any number in the table, even 1, and so does the root. For a merge
  // the range ends at its number of parents, 2 for merged and 3 for octopus, so 0 and one past the
  // end are refused.
  const std::vector<Row> rows = {
      {"main", std::nullopt, ""},
      {"main", 1, "{} mainline parent is only valid for merge commits"},
      {"main", 0, "{} mainline parent is only valid for merge commits"},
      {"main", 5, "{} mainline parent is only valid for merge commits"},
      {"main~2", 1, "{} mainline parent is only valid for merge commits"},  // the root
      {"merged", std::nullopt, ""},
      {"merged", 0, "{} mainline parent must be between 1 and 2"},
      {"merged", 1, ""},
      {"merged", 2, ""},
      {"merged", 3, "{} mainline parent must be between 1 and 2"},
      {"octopus", 1, ""},
      {"octopus", 3, ""},
      {"octopus", 4, "{} mainline parent must be between 1 and 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commit + " " + (row.mainline ? std::to_string(*row.mainline) : "none"));
    auto revert = plan_revert_preview(repo(), row.commit, row.mainline);
    auto pick = plan_cherry_pick_preview(repo(), row.commit, row.mainline);
    if (row.refusal.empty()) {
      ASSERT_TRUE(revert) << revert.error().text();
      ASSERT_TRUE(pick) << pick.error().text();
      // The number comes back as given, so a merge planned without one still has none and the
      // choice stays open until the execution asks for it.
      EXPECT_EQ(revert->mainline, row.mainline);
      // Revert and cherry-pick use the same difference between a commit and its parent, only in
      // opposite directions, so the lists of files must agree.
      EXPECT_EQ(revert->files, pick->files);
      EXPECT_EQ(revert->commit, id(row.commit));
      continue;
    }
    ASSERT_FALSE(revert);
    ASSERT_FALSE(pick);
    auto filled = [&](const std::string& word) {
      std::string text = row.refusal;
      // Each refusal that gets here must contain the placeholder: without it find returns npos and
      // replace throws. For the revert, a text such as {} mainline parent becomes revert mainline
      // parent.
      text.replace(text.find("{}"), 2, word);
      return "Git failed: " + text;
    };
    EXPECT_EQ(revert.error().text(), filled("revert"));
    EXPECT_EQ(pick.error().text(), filled("cherry-pick"));
  }
}

TEST_F(PickActions, AMergePlanComparesWithTheChosenParent) {
  // Without a number the comparison is with parent 1, main, and shows the files that side brought
  // in. Parent 2 is side, so the second plan shows what came from main: a.txt and b.txt.
  auto first = plan_cherry_pick_preview(repo(), "merged", std::nullopt);
  auto second = plan_cherry_pick_preview(repo(), "merged", 2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->parents, (std::vector<std::string>{id("main"), id("side")}));
  EXPECT_EQ(second->parents, first->parents);
  std::vector<std::string> against_main;
  for (const ChangedFile& file : first->files) against_main.push_back(file.path);
  EXPECT_EQ(against_main, (std::vector<std::string>{"s1.txt", "s2.txt", "s3.txt"}));
  std::vector<std::string> against_side;
  for (const ChangedFile& file : second->files) against_side.push_back(file.path);
  EXPECT_EQ(against_side, (std::vector<std::string>{"a.txt", "b.txt"}));
  // The merge lies outside the history of the checked-out branch, while HEAD counts as reachable
  // from itself.
  EXPECT_TRUE(first->reachable == false);
  auto head_plan = plan_revert_preview(repo(), "HEAD", std::nullopt);
  ASSERT_TRUE(head_plan);
  EXPECT_TRUE(head_plan->reachable);
}

TEST_F(PickActions, ExecuteRefusalsComeInTheirOrder) {
  const std::string head = id("HEAD");
  // The tree stays dirty for the whole table, so a row that tells of a merge parent proves that
  // this check comes before the one for a clean tree.
  write_file(repo() / "a.txt", "dirty\n");
  struct Row {
    bool revert;
    std::string commit;
    std::optional<std::uint64_t> mainline;
    std::string refusal;
  };
  const std::vector<Row> rows = {
      // A missing merge parent is told before the dirty tree and the reachability.
      {true, id("merged"), std::nullopt, "revert requires choosing a merge parent"},
      {false, id("merged"), std::nullopt, "cherry-pick requires choosing a merge parent"},
      {false, id("merged"), 3, "cherry-pick mainline parent must be between 1 and 2"},
      {true, id("main"), 1, "revert mainline parent is only valid for merge commits"},
      // A dirty tree is told before an unsuitable commit.
      {true, id("side"), std::nullopt, "revert requires a clean working tree"},
      {false, id("main"), std::nullopt, "cherry-pick requires a clean working tree"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refusal);
    auto result =
        row.revert
            ? execute_pick_work<PickAction::Revert>(repo(), row.commit, head, row.mainline)
            : execute_pick_work<PickAction::CherryPick>(repo(), row.commit, head, row.mainline);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "Git failed: " + row.refusal);
  }
  // The reachability rules are reached only with a clean tree. They mirror each other: a revert
  // needs a commit from the history of HEAD, a cherry-pick one from outside it.
  git_ok(repo(), {"checkout", "--", "a.txt"});
  auto revert_outside =
      execute_pick_work<PickAction::Revert>(repo(), id("side"), head, std::nullopt);
  ASSERT_FALSE(revert_outside);
  EXPECT_EQ(revert_outside.error().text(),
            "Git failed: the selected commit is not reachable from HEAD");
  auto pick_own =
      execute_pick_work<PickAction::CherryPick>(repo(), id("main~1"), head, std::nullopt);
  ASSERT_FALSE(pick_own);
  EXPECT_EQ(pick_own.error().text(),
            "Git failed: the selected commit is already reachable from HEAD");
}

TEST_F(PickActions, ACherryPickOfAMergeWithMainlineTwoMakesTheCommit) {
  git_ok(repo(), {"switch", "-q", "other"});
  const std::string head = id("HEAD");
  // Mainline 2 applies the difference from side to merged, that is, the changes of main to a.txt
  // and b.txt.
  auto result = execute_pick_work<PickAction::CherryPick>(repo(), id("merged"), head, 2);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->commit, id("HEAD"));
  EXPECT_EQ(id("HEAD~1"), head);
  std::vector<std::string> commands = logged_commands();
  ASSERT_FALSE(commands.empty());
  // After --end-of-options Git takes the next argument as a revision even if it begins with a
  // dash, so the id has to come last.
  EXPECT_EQ(commands.back(), "git cherry-pick --no-edit -m 2 --end-of-options " + id("merged"));
}

TEST_F(PickActions, AConflictingRevertLeavesTheRevertInProgress) {
  // Both commits change the same line, so undoing the first while the second stands must conflict.
  commit_file("a.txt", "one\nchanged\n", "change two");
  commit_file("a.txt", "one\nchanged again\n", "change again");
  const std::string head = id("HEAD");
  const std::string key = normalize_repository_key(repo());
  auto result = execute_pick_work<PickAction::Revert>(repo(), id("HEAD~1"), head, std::nullopt);
  // The conflict is returned as an error, and yet the revert stays in progress. A caller cannot
  // conclude from the error that the repository is as it was.
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().starts_with("Git failed: "));
  EXPECT_NE(result.error().text().find("CONFLICT"), std::string::npos) << result.error().text();
  auto snapshot = inspect_repository_retrying(repo());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->repository_state, RepositoryState::Revert);
  // The stopped revert changed the index: nothing older may be undone past it.
  EXPECT_EQ(UndoJournal::process().undo_count(key), 1u);
  // Flushed first, so that the entry of the run just made can be read back.
  flush_git_operation_log();
  auto entries = read_git_operation_log(canonical_repo());
  ASSERT_FALSE(entries.empty());
  EXPECT_FALSE(entries.back().succeeded);
  // HEAD is still an ordinary commit, so the refusal comes from the unfinished revert and not from
  // the name.
  auto next = plan_revert_preview(repo(), "HEAD", std::nullopt);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().text(),
            "Git failed: finish or abort the current Git operation before changing history");
}

}  // namespace
}  // namespace vellumark
