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
  EXPECT_EQ(back->files[1].status, "A");

  auto itself = plan_reset_preview(repo(), "HEAD");
  ASSERT_TRUE(itself);
  EXPECT_TRUE(itself->commits.empty());
  EXPECT_TRUE(itself->files.empty());
  EXPECT_TRUE(itself->target_reachable_from_head);

  auto other_line = plan_reset_preview(repo(), "side");
  ASSERT_TRUE(other_line);
  EXPECT_FALSE(other_line->target_reachable_from_head);
  EXPECT_EQ(other_line->commit_count, 2u);

  auto ahead = plan_reset_preview(repo(), "merged");
  ASSERT_TRUE(ahead);
  EXPECT_TRUE(ahead->commits.empty());
  EXPECT_FALSE(ahead->target_reachable_from_head);
  EXPECT_EQ(ahead->files.size(), 3u);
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
    rebuild();
    write_file(repo() / "a.txt", "local\n");
    const std::string head = id("HEAD");
    auto plan = plan_reset_preview(repo(), "main~1");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->dirty_paths, (std::vector<std::string>{"a.txt"}));
    auto result = execute_reset_work(repo(), plan->target, head, row.mode);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->commit, plan->target);
    EXPECT_EQ(id("HEAD"), plan->target);
    std::string staged = git_ok(repo(), {"diff", "--cached", "--name-only"});
    EXPECT_EQ(staged == "b.txt", row.index_kept);
    EXPECT_EQ(read_file(repo() / "a.txt") == "local\n", row.file_kept);
    EXPECT_EQ(logged_commands().back(),
              "git reset " +
                  std::string(row.mode == contract::ResetMode::Soft    ? "--soft"
                              : row.mode == contract::ResetMode::Mixed ? "--mixed"
                                                                       : "--hard") +
                  " " + plan->target + " --");
  }
}

}  // namespace
}  // namespace vellumark
