/*
 * Plans and runs the fixup and edit of chosen commits as a rebase of the current branch. The plan
 * resolves the names, finds the base and lists the commits to replay; the execute takes the same
 * names plus the plan's head and base, and refuses when history has moved since. Successful runs
 * are checked through the resulting log, the repository state and the undo journal. Refused ones
 * are checked by their message and, where the execute could have written something, by a
 * fingerprint of the repository taken before and after.
 */
#include "history_actions/interactive_rebase_action.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/undo_redo.h"
#include "scripted_rebase_fixture.h"

namespace vellumark::testing {
namespace {

using contract::InteractiveRebaseAction;
constexpr auto kFixup = contract::InteractiveRebaseAction::Fixup;
constexpr auto kEdit = contract::InteractiveRebaseAction::Edit;

class InteractiveRebaseActionTest : public ScriptedRebaseFixture {
 public:
  // Plans right before executing, so the head and base passed on are fresh. A refusal by either
  // step comes back the same way, which lets one table test both.
  Result<HistoryActionResult> act(const std::vector<std::string>& commits,
                                  InteractiveRebaseAction action) {
    auto plan = plan_interactive_rebase_action_work(repo(), commits, action);
    if (!plan) return std::unexpected(plan.error());
    return execute_interactive_rebase_action_work(repo(), commits, action, plan->head, plan->base);
  }
  std::string subjects() { return git_ok(repo(), {"log", "--format=%s", "HEAD"}); }
  // The journal belongs to the process, not to a repository, so the count is asked for under this
  // repository's key.
  std::size_t undo_entries() {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
};

// Folding needs the commit before the selected one in the replay as well. For "fifth" at main that
// is "fourth" at main~1, so the base is one further down, main~2.
TEST_F(InteractiveRebaseActionTest, AFixupOfHeadAloneReplaysItsParentAndFoldsIntoIt) {
  auto plan = plan_interactive_rebase_action_work(repo(), {"HEAD"}, kFixup);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->action, kFixup);
  EXPECT_EQ(plan->selected, std::vector<std::string>{id("main")});
  EXPECT_EQ(plan->head, id("main"));
  EXPECT_EQ(plan->base, id("main~2"));
  std::vector<PlannedCommit> replayed = {{id("main~1"), "fourth"}, {id("main"), "fifth"}};
  EXPECT_EQ(plan->commits, replayed);
  EXPECT_TRUE(plan->dirty_paths.empty());

  // Read before the rebase moves HEAD; the undo at the end must return to exactly this commit.
  std::string head = id("HEAD");
  auto result = act({"HEAD"}, kFixup);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(subjects(), "fourth\nthird\nsecond\nfirst");
  // A fixup throws away the folded commit's message, so nothing of "fifth" may show up here.
  EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%B", "HEAD"}), "fourth");
  EXPECT_EQ(git_ok(repo(), {"show", "HEAD:d.txt"}), "dee");
  auto undone = undo_redo_app_action(repo(), UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(undone->message, "Undid Fixup commits.");
  EXPECT_EQ(id("HEAD"), head);
}

TEST_F(InteractiveRebaseActionTest, CommitsApartFoldEachIntoTheOneBeforeIt) {
  // One of them named twice, by id and by a branch at it: counted once.
  git_ok(repo(), {"branch", "at-third", "main~2"});
  // Three names for two commits: "at-third" and the ten-digit id both resolve to main~2.
  std::vector<std::string> commits = {id("main"), "at-third", id("main~2").substr(0, 10)};
  auto plan = plan_interactive_rebase_action_work(repo(), commits, kFixup);
  ASSERT_TRUE(plan) << plan.error().text();
  std::vector<std::string> selected = {id("main"), id("main~2")};
  // The plan sorts the selection by id, not by age, and the order of hashes says nothing about
  // history.
  std::ranges::sort(selected);
  EXPECT_EQ(plan->selected, selected);
  // The oldest selected commit is main~2 and folds into main~3, so the base is main~4 and the four
  // commits above it are replayed.
  EXPECT_EQ(plan->base, id("main~4"));
  EXPECT_EQ(plan->commits.size(), 4u);
  ASSERT_TRUE(act(commits, kFixup));
  // "third" went into "second" and "fifth" into "fourth". HEAD~1 is now the rewritten "second",
  // which must already hold the b.txt that "third" brought.
  EXPECT_EQ(subjects(), "fourth\nsecond\nfirst");
  EXPECT_EQ(git_ok(repo(), {"ls-tree", "--name-only", "HEAD~1"}), "a.txt\nb.txt");
}

TEST_F(InteractiveRebaseActionTest, AnEditStopsAtTheCommitWithoutAnUndoEntry) {
  auto plan = plan_interactive_rebase_action_work(repo(), {"main~1"}, kEdit);
  ASSERT_TRUE(plan) << plan.error().text();
  // An edit folds into nothing, so the base is the commit's own parent, one nearer than for a
  // fixup of the same commit.
  EXPECT_EQ(plan->base, id("main~2"));
  EXPECT_EQ(plan->commits.size(), 2u);
  std::string stop = id("main~1");
  auto result = act({"main~1"}, kEdit);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Rebase);
  // The stop shows the original id: nothing below the commit changed, so git moves forward to it
  // instead of writing a copy.
  EXPECT_EQ(result->commit, stop);
  // The rebase is still under way, so there is no finished action to undo yet.
  EXPECT_EQ(undo_entries(), 0u);
  // Neither a safety ref nor a state file: only a todo takes them.
  EXPECT_EQ(git_ok(repo(), {"for-each-ref", "refs/vellumark/"}), "");
  EXPECT_FALSE(std::filesystem::exists(repo() / ".git" / "vellumark" / "rebase-reword.json"));
}

struct InteractiveRefusalCase {
  // Also the test's name in gtest, so it must be unique and made of letters, digits and
  // underscores.
  const char* title;
  // Arguments for "git switch"; empty stays on "main".
  std::vector<std::string> switch_to;
  std::vector<std::string> commits;
  InteractiveRebaseAction action;
  std::string message;
};

// Found by gtest through the argument's type; without it a failure would print the struct as raw
// bytes.
void PrintTo(const InteractiveRefusalCase& c, std::ostream* out) { *out << c.title; }

class InteractiveRebaseActionRefusals
    : public InteractiveRebaseActionTest,
      public ::testing::WithParamInterface<InteractiveRefusalCase> {};

// Refusals change no ref, no index entry and no worktree byte.
TEST_P(InteractiveRebaseActionRefusals, LeaveTheRepositoryAsItWas) {
  const InteractiveRefusalCase& c = GetParam();
  // Comes before the fingerprint, as the switch itself changes HEAD and the index.
  switch_head(c.switch_to);
  std::string before = fingerprint();
  auto result = act(c.commits, c.action);
  EXPECT_EQ(result ? std::string("no error") : result.error().text(), "Git failed: " + c.message);
  EXPECT_EQ(fingerprint(), before);
}

// The two root rows fail for different reasons. "main~4" has no commit before it to fold into,
// while "main~3" has one, the root, but replaying the root would need a base below it. "side~1" is
// reachable from "merged" only through the merge's second parent, which does not count as being on
// the branch. "merged~1" is on the first-parent line, yet the merge above it would have to be
// replayed.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveRebaseActionRefusals,
    ::testing::Values(
        InteractiveRefusalCase{
            "fixup_of_nothing", {}, {}, kFixup, "select at least one commit to fix up"},
        InteractiveRefusalCase{
            "edit_of_nothing", {}, {}, kEdit, "select exactly one commit to edit"},
        // The count is taken before the two names resolve to one commit.
        InteractiveRefusalCase{
            "edit_of_two", {}, {"main", "HEAD"}, kEdit, "select exactly one commit to edit"},
        InteractiveRefusalCase{"edit_of_the_root",
                               {},
                               {"main~4"},
                               kEdit,
                               "commit reordering requires commits with one parent"},
        InteractiveRefusalCase{"fixup_into_the_root",
                               {},
                               {"main~3"},
                               kFixup,
                               "commit reordering requires commits with one parent"},
        InteractiveRefusalCase{
            "fixup_of_the_root",
            {},
            {"main~4"},
            kFixup,
            "the oldest commit cannot be fixed up because it has no predecessor"},
        InteractiveRefusalCase{"off_the_first_parent_line",
                               {"merged"},
                               {"side~1"},
                               kFixup,
                               "the selected commit is not on the current branch"},
        InteractiveRefusalCase{"another_branch",
                               {},
                               {"other"},
                               kEdit,
                               "the selected commit is not on the current branch"},
        InteractiveRefusalCase{"merge_above",
                               {"merged"},
                               {"merged~1"},
                               kEdit,
                               "interactive rebase actions do not support merge commits yet"},
        InteractiveRefusalCase{"detached",
                               {"--detach"},
                               {"HEAD"},
                               kFixup,
                               "interactive rebase requires a checked out branch"},
        InteractiveRefusalCase{"option_like_revision",
                               {},
                               {"--all"},
                               kFixup,
                               "revision must not begin with \"-\": --all"}),
    [](const auto& info) { return std::string(info.param.title); });

// The plan only reports the changed paths, so they can be shown before anything runs; the refusal
// is left to the execute.
TEST_F(InteractiveRebaseActionTest, ADirtyTreeIsPlannedButNotRewritten) {
  write_file(repo() / "a.txt", "changed\n");
  auto plan = plan_interactive_rebase_action_work(repo(), {"HEAD"}, kFixup);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->dirty_paths, std::vector<std::string>{"a.txt"});
  std::string before = fingerprint();
  // Called directly with the plan's head and base, so the error is known to come from this step.
  auto result =
      execute_interactive_rebase_action_work(repo(), {"HEAD"}, kFixup, plan->head, plan->base);
  EXPECT_EQ(result ? std::string("no error") : result.error().text(),
            "Git failed: interactive rebase requires a clean working tree");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(InteractiveRebaseActionTest, ACommitMadeAfterThePlanRefusesTheExecute) {
  auto plan = plan_interactive_rebase_action_work(repo(), {"main~1"}, kFixup);
  ASSERT_TRUE(plan) << plan.error().text();
  commit_file("e.txt", "e\n", "sixth");
  std::string before = fingerprint();
  // With "sixth" on top, the planned main~1 is now main~2, and the base is an id that still fits
  // it. Only the head differs from the plan, so it alone causes the refusal.
  auto result =
      execute_interactive_rebase_action_work(repo(), {"main~2"}, kFixup, plan->head, plan->base);
  EXPECT_EQ(result ? std::string("no error") : result.error().text(),
            "Git failed: repository history changed; review the interactive rebase action again");
  EXPECT_EQ(fingerprint(), before);
}

}  // namespace
}  // namespace vellumark::testing
