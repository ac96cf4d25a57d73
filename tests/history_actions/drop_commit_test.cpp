/*
 * Checks taking one commit out of the checked out branch and replaying the ones above it. A plan
 * lists the commit and its successors with a head and a base, and the execute takes these back and
 * refuses if the head is no longer the same. The tests follow a drop through to its undo, stop one
 * at a conflict, and run a table of refusals that must leave the repository untouched.
 */
#include "history_actions/drop_commit.h"

#include <string>

#include <gtest/gtest.h>

#include "history_actions/undo_redo.h"
#include "scripted_rebase_fixture.h"

namespace vellumark::testing {
namespace {

class DropCommitTest : public ScriptedRebaseFixture {
 public:
  // Plans and executes at once with the plan's own head and base. An error of the plan is returned
  // as it stands, so a request refused there never reaches the execute.
  Result<HistoryActionResult> drop(const std::string& commit) {
    auto plan = plan_drop_commit_work(repo(), commit);
    if (!plan) return std::unexpected(plan.error());
    return execute_drop_commit_work(repo(), commit, plan->head, plan->base);
  }
  std::string subjects() { return git_ok(repo(), {"log", "--format=%s", "HEAD"}); }
};

TEST_F(DropCommitTest, ThePlanListsTheDroppedCommitThenEachAboveIt) {
  auto plan = plan_drop_commit_work(repo(), "main~2");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->commit, id("main~2"));
  EXPECT_EQ(plan->subject, "third");
  EXPECT_EQ(plan->head, id("HEAD"));
  // The base is the parent of the dropped commit, here "second", the newest commit that keeps its
  // id.
  EXPECT_EQ(plan->base, id("main~3"));
  std::vector<PlannedCommit> expected = {
      {id("main~2"), "third"}, {id("main~1"), "fourth"}, {id("main"), "fifth"}};
  EXPECT_EQ(plan->commits, expected);
  EXPECT_TRUE(plan->dirty_paths.empty());
}

TEST_F(DropCommitTest, ADropReplaysTheRestAndUndoesUnderItsLabel) {
  std::string head = id("HEAD");
  // A nine-character prefix is enough to name the commit to drop, unlike the expected head, which
  // must be given in full.
  auto result = drop(id("main~2").substr(0, 9));
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(subjects(), "fifth\nfourth\nsecond\nfirst");
  // The file goes with "third", which shows that the worktree follows the rewritten branch and not
  // only the log.
  EXPECT_FALSE(std::filesystem::exists(repo() / "b.txt"));
  auto undone = undo_redo_app_action(repo(), UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  // The label carries the subject of the dropped commit, so the undo message tells which one came
  // back.
  EXPECT_EQ(undone->message, "Undid Drop commit third.");
  EXPECT_EQ(id("HEAD"), head);
}

// These are the two ends of what can be dropped: at HEAD there is nothing above to replay, and
// just above the root the base is the root itself.
TEST_F(DropCommitTest, HeadAndTheCommitAboveTheRootCanBeDropped) {
  auto plan = plan_drop_commit_work(repo(), "HEAD");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->commits.size(), 1u);
  ASSERT_TRUE(drop("HEAD"));
  EXPECT_EQ(subjects(), "fourth\nthird\nsecond\nfirst");
  // HEAD is "fourth" after the first drop, so main~2 now names "second", not "third" as at the
  // start.
  ASSERT_TRUE(drop("main~2"));
  EXPECT_EQ(subjects(), "fourth\nthird\nfirst");
}

TEST_F(DropCommitTest, AConflictLeavesTheRebaseStoppedWithoutAnUndoEntry) {
  // "sixth" changes the line "second" added.
  commit_file("a.txt", "one\nTWO\n", "sixth");
  // With "sixth" on top main~4 is "second". Replaying "sixth" without it finds no line to change,
  // so the rebase stops; the call still succeeds and reports that state.
  auto result = drop("main~4");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Rebase);
  std::string key = normalize_repository_key(repo());
  EXPECT_EQ(UndoJournal::process().undo_count(key), 0u);
}

struct DropRefusalCase {
  const char* title;
  std::vector<std::string> switch_to;  // what HEAD is switched to first, if anything
  std::string commit;
  // Without the "Git failed: " prefix, which the test adds.
  std::string message;
};

void PrintTo(const DropRefusalCase& c, std::ostream* out) { *out << c.title; }

class DropCommitRefusals : public DropCommitTest,
                           public ::testing::WithParamInterface<DropRefusalCase> {};

// Refusals change no ref, no index entry and no worktree byte.
TEST_P(DropCommitRefusals, LeaveTheRepositoryAsItWas) {
  const DropRefusalCase& c = GetParam();
  switch_head(c.switch_to);
  // Read after the switch, so that only the drop can account for a difference.
  std::string before = fingerprint();
  EXPECT_EQ(error_of(drop(c.commit)), "Git failed: " + c.message);
  EXPECT_EQ(fingerprint(), before);
}

// On "merged" the tip is a merge: dropping merged~1 would have to replay it, and dropping the tip
// itself fails because it has more than one parent. The branch "other" resolves to a commit, but
// not to one on the line of HEAD, so resolving is not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, DropCommitRefusals,
    ::testing::Values(
        DropRefusalCase{"root", {}, "main~4", "commit reordering requires commits with one parent"},
        DropRefusalCase{"off_the_first_parent_line",
                        {"merged"},
                        "side~1",
                        "the commit is not on the current branch"},
        DropRefusalCase{"merge_above",
                        {"merged"},
                        "merged~1",
                        "dropping commits does not support merge commits yet"},
        DropRefusalCase{"the_merge_itself",
                        {"merged"},
                        "merged",
                        "commit reordering requires commits with one parent"},
        DropRefusalCase{
            "detached", {"--detach"}, "HEAD~1", "dropping a commit requires a checked out branch"},
        // The commit is resolved beside the inspection; the inspection's refusal still wins.
        DropRefusalCase{"detached_and_a_revision_naming_nothing",
                        {"--detach"},
                        "no-such-revision",
                        "dropping a commit requires a checked out branch"},
        DropRefusalCase{"another_branch", {}, "other", "the commit is not on the current branch"},
        DropRefusalCase{
            "option_like_revision", {}, "--all", "revision must not begin with \"-\": --all"}),
    [](const auto& info) { return std::string(info.param.title); });

// Planning is allowed on a dirty tree and names the changed paths; the execute is where the drop
// is refused.
TEST_F(DropCommitTest, ADirtyTreeIsPlannedButNotDropped) {
  write_file(repo() / "a.txt", "changed\n");
  auto plan = plan_drop_commit_work(repo(), "main~1");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->dirty_paths, std::vector<std::string>{"a.txt"});
  std::string before = fingerprint();
  EXPECT_EQ(error_of(execute_drop_commit_work(repo(), "main~1", plan->head, plan->base)),
            "Git failed: dropping a commit requires a clean working tree");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(DropCommitTest, ACommitMadeAfterThePlanRefusesTheExecute) {
  auto plan = plan_drop_commit_work(repo(), "main~1");
  ASSERT_TRUE(plan) << plan.error().text();
  // main~1 was "fourth" when planned and is "fifth" after this commit. The expected head is what
  // keeps the execute from dropping a commit the plan never showed.
  commit_file("e.txt", "e\n", "sixth");
  std::string before = fingerprint();
  EXPECT_EQ(error_of(execute_drop_commit_work(repo(), "main~1", plan->head, plan->base)),
            "Git failed: repository history changed; review the drop action again");
  EXPECT_EQ(fingerprint(), before);
  // An abbreviated expected head is a difference too.
  auto fresh = plan_drop_commit_work(repo(), "main~1");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(
      error_of(execute_drop_commit_work(repo(), "main~1", fresh->head.substr(0, 12), fresh->base)),
      "Git failed: repository history changed; review the drop action again");
}

}  // namespace
}  // namespace vellumark::testing
