/*
 * Plans a whole interactive rebase and runs it from an edited list of items, one for each commit
 * above the base. The plan offers branch points as bases and lists the commits; the execute checks
 * the items against that range and the head against the plan, then lets git rebase while a state
 * file holds the messages and a safety ref holds the old tip. Both last while the rebase is
 * stopped and go once it is finished. The tests cover the plan, the outcome and its undo, the
 * number of git runs, and refusals.
 */
#include "history_actions/interactive_rebase_todo.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/undo_redo.h"
#include "scripted_rebase_fixture.h"
#include "support/fault_git.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;
using contract::InteractiveRebaseTodoItem;
using enum contract::InteractiveRebaseTodoAction;

class InteractiveRebaseTodoTest : public ScriptedRebaseFixture {
 public:
  std::string error_of(const Result<HistoryActionResult>& result) {
    return result ? std::string("no error") : result.error().text();
  }
  // Plans and executes without a gap, so the head always matches and a refusal here concerns the
  // base or the items.
  Result<HistoryActionResult> run(const std::string& base,
                                  const std::vector<InteractiveRebaseTodoItem>& items) {
    auto plan = plan_interactive_rebase_todo_checked(repo(), base);
    if (!plan) return std::unexpected(plan.error());
    return execute_interactive_rebase_todo_work(repo(), base, plan->head, items);
  }
  // second, third, fourth, fifth picked in their order.
  std::vector<InteractiveRebaseTodoItem> picks() {
    // The ids are looked up at the call, so take the list before a commit or a rebase moves
    // "main". The third field is the new message, needed only for a reword.
    return {{id("main~3"), Pick, std::nullopt},
            {id("main~2"), Pick, std::nullopt},
            {id("main~1"), Pick, std::nullopt},
            {id("main"), Pick, std::nullopt}};
  }
  fs::path state_file() const { return repo() / ".git" / "vellumark" / "rebase-reword.json"; }
  std::string safety_refs() {
    // The object id is printed too, so a test can tell which tip was backed up and not only that a
    // ref exists.
    return git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)",
                           "refs/vellumark/rebase-backups/"});
  }
  std::size_t undo_entries() {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
};

TEST_F(InteractiveRebaseTodoTest, ThePlanListsTheCommitsAboveTheNearestBranchPoint) {
  auto plan = plan_interactive_rebase_todo_checked(repo(), std::nullopt);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->head, id("main"));
  // "merged" and "octopus" share the branch point "third", "other" and "side" share "first".
  std::vector<RebaseBaseCandidate> candidates = {{"merged", id("main~2"), 2},
                                                 {"other", id("main~4"), 4}};
  // Each branch point is offered once, here under the branch name that sorts first, with the
  // number of commits above it: 2 for "third" and 4 for "first", nearest first.
  EXPECT_EQ(plan->base_candidates, candidates);
  // Without a typed base the plan takes the nearest branch point, so only "fourth" and "fifth" are
  // listed.
  EXPECT_EQ(plan->base, id("main~2"));
  std::vector<PlannedCommit> commits = {{id("main~1"), "fourth"}, {id("main"), "fifth"}};
  EXPECT_EQ(plan->commits, commits);
}

TEST_F(InteractiveRebaseTodoTest, ATypedBaseNoBranchOffersComesLastAsSelectedBase) {
  auto plan = plan_interactive_rebase_todo_checked(repo(), "main~3");
  ASSERT_TRUE(plan) << plan.error().text();
  ASSERT_EQ(plan->base_candidates.size(), 3u);
  // No branch starts at "second", so it is added under a fixed label, with the 3 commits above it.
  EXPECT_EQ(plan->base_candidates.back(), (RebaseBaseCandidate{"Selected base", id("main~3"), 3}));
  EXPECT_EQ(plan->commits.size(), 3u);
  // A base some branch offers adds nothing.
  auto offered = plan_interactive_rebase_todo_checked(repo(), "other~1");
  ASSERT_TRUE(offered) << offered.error().text();
  EXPECT_EQ(offered->base_candidates.size(), 2u);
  EXPECT_EQ(offered->base, id("main~4"));
}

// Item 3's road: a reorder, a reword whose first line looks like a comment, a squash and a
// drop, each message on its commit.
TEST_F(InteractiveRebaseTodoTest, OneTodoPutsEveryMessageOnItsCommit) {
  std::string base = id("main~4");
  std::string head = id("HEAD");
  // Listed in the order git applies them. "third" is dropped and "fourth" moves behind "fifth" to
  // be squashed into it, so its message comes second in the joined one.
  std::vector<InteractiveRebaseTodoItem> items = {
      {id("main~3"), Reword, "#123 fix\n\nwhy it broke"},
      {id("main~2"), Drop, std::nullopt},
      {id("main"), Pick, std::nullopt},
      {id("main~1"), Squash, std::nullopt}};
  auto result = run(base, items);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean) << result->output;
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%B|", base + "..main"}),
            "fifth\n\nfifth body\n\nfourth\n|\n#123 fix\n\nwhy it broke\n|");
  // Four items leave two commits: the drop removes one and the squash merges two.
  EXPECT_EQ(id("main~2"), base);
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
  // One undo takes back the whole rebase, and it works although the safety ref is already gone.
  auto undone = undo_redo_app_action(repo(), UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(undone->message, "Undid Apply interactive rebase plan.");
  EXPECT_EQ(id("HEAD"), head);
}

// The plan inspects the repository once; the execute once before git rebases and once after,
// the safety ref and the state file taken by what that first inspection read. On git's road an
// inspection is the one run of "symbolic-ref".
TEST_F(InteractiveRebaseTodoTest, EachPhaseInspectsOnce) {
  // Used here with no fault set, only for its record of the git commands that ran.
  FaultGit git(work_ / "fault-git");
  ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  std::string base = id("main~4");
  auto plan = plan_interactive_rebase_todo_checked(repo(), base);
  ASSERT_TRUE(plan) << plan.error().text();
  std::vector<std::string> planned = git.runs();
  EXPECT_EQ(std::ranges::count(planned, "symbolic-ref"), 1) << ::testing::PrintToString(planned);
  // The record has to start again here: with the plan's inspection still in it, the count below
  // would be 3 instead of 2.
  git.clear_faults();
  auto items = picks();
  // A real change of order; with the picks as they were, git would have nothing to rewrite.
  std::swap(items[0], items[1]);
  auto result = execute_interactive_rebase_todo_work(repo(), base, plan->head, items);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean) << result->output;
  std::vector<std::string> executed = git.runs();
  EXPECT_EQ(std::ranges::count(executed, "symbolic-ref"), 2) << ::testing::PrintToString(executed);
  // What the first inspection read is carried on: HEAD, where git keeps the state file and the
  // safety ref as read before it is written are each asked once.
  EXPECT_LE(executed.size(), 21u) << ::testing::PrintToString(executed);
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
}

TEST_F(InteractiveRebaseTodoTest, AnEditStopKeepsStateAndSafetyRefAndAppendsNoUndoEntry) {
  std::string head = id("HEAD");
  auto items = picks();
  // The second item, so the rebase stops at "third" with two picks still to come.
  items[1].action = Edit;
  auto result = run(id("main~4"), items);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Rebase);
  EXPECT_EQ(undo_entries(), 0u);
  EXPECT_TRUE(fs::exists(state_file()));
  // The ref is named after the branch and points at the tip from before the rebase, the way back
  // while the rebase is unfinished.
  EXPECT_EQ(safety_refs(), "refs/vellumark/rebase-backups/main " + head);
}

struct ItemCase {
  const char* title;
  // Applied to the four picks of second..fifth.
  std::function<void(std::vector<InteractiveRebaseTodoItem>&)> edit;
  std::string message;
};

// Keeps gtest from printing the struct, with its std::function, as raw bytes.
void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.title; }

class InteractiveRebaseTodoItems : public InteractiveRebaseTodoTest,
                                   public ::testing::WithParamInterface<ItemCase> {};

// The items must name exactly the commits of the range, each once and by full id. Leaving a commit
// out is not a way to drop it; that takes a Drop item.
constexpr const char* kNoLongerMatches =
    "the interactive rebase plan no longer matches the branch range";
constexpr const char* kFirstSquash = "the first commit cannot be squashed or fixed up";

TEST_P(InteractiveRebaseTodoItems, AreRefusedBeforeAnythingChanges) {
  // Starts from a list that would be accepted, so the row's one edit is what gets refused.
  auto items = picks();
  GetParam().edit(items);
  std::string before = fingerprint();
  EXPECT_EQ(error_of(run(id("main~4"), items)), "Git failed: " + GetParam().message);
  EXPECT_EQ(fingerprint(), before);
}

// "one_twice" still has four items, but "fourth" is there twice and "fifth" not at all, so
// comparing the counts would not notice. "one_extra" names only known commits and fails on the
// repeat. The shortened id is one git itself could resolve, yet it is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveRebaseTodoItems,
    ::testing::Values(
        ItemCase{"one_missing", [](auto& items) { items.pop_back(); }, kNoLongerMatches},
        ItemCase{"one_twice", [](auto& items) { items[3].commit = items[2].commit; },
                 kNoLongerMatches},
        ItemCase{"one_extra",
                 [](auto& items) {
                   items.push_back({items[0].commit, Pick, std::nullopt});
                 },
                 kNoLongerMatches},
        ItemCase{"an_abbreviated_id",
                 [](auto& items) { items[0].commit = items[0].commit.substr(0, 12); },
                 kNoLongerMatches},
        ItemCase{"first_squash", [](auto& items) { items[0].action = Squash; }, kFirstSquash},
        ItemCase{"first_fixup", [](auto& items) { items[0].action = Fixup; }, kFirstSquash},
        // Git would stop with nothing picked to fold into.
        ItemCase{"squash_after_drops_only",
                 [](auto& items) {
                   // Squash is third in the list but first among the commits that are kept, so
                   // looking at items[0] alone would miss it.
                   items[0].action = Drop;
                   items[1].action = Drop;
                   items[2].action = Squash;
                 },
                 kFirstSquash},
        ItemCase{"reword_without_message", [](auto& items) { items[1].action = Reword; },
                 "reworded commits require a commit message"},
        ItemCase{"reword_of_blanks",
                 [](auto& items) {
                   items[1].action = Reword;
                   // Blanks, a tab and newlines count as no message at all.
                   items[1].message = " \n\t\n";
                 },
                 "reworded commits require a commit message"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(InteractiveRebaseTodoTest, ASquashAsSecondItemAndAnyOrderAreAccepted) {
  // "fourth" follows "fifth" and folds into it, so a fold may target a commit that used to be
  // newer. The result, newest first, is "third", "second", "fifth" on top of the base "first".
  std::vector<InteractiveRebaseTodoItem> items = {{id("main"), Pick, std::nullopt},
                                                  {id("main~1"), Fixup, std::nullopt},
                                                  {id("main~3"), Pick, std::nullopt},
                                                  {id("main~2"), Pick, std::nullopt}};
  auto result = run(id("main~4"), items);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "main"}), "third\nsecond\nfifth\nfirst");
}

struct PlanRefusalCase {
  const char* title;
  std::vector<std::string> switch_to;
  // Empty leaves the choice to the plan; a value is taken as a typed revision.
  std::optional<std::string> base;
  std::string message;
};

void PrintTo(const PlanRefusalCase& c, std::ostream* out) { *out << c.title; }

class InteractiveRebaseTodoPlanRefusals : public InteractiveRebaseTodoTest,
                                          public ::testing::WithParamInterface<PlanRefusalCase> {};

// Only the message is compared, as nothing is executed here.
TEST_P(InteractiveRebaseTodoPlanRefusals, NameTheirReason) {
  const PlanRefusalCase& c = GetParam();
  switch_head(c.switch_to);
  auto plan = plan_interactive_rebase_todo_checked(repo(), c.base);
  EXPECT_EQ(plan ? std::string("no error") : plan.error().text(), "Git failed: " + c.message);
}

// A base of "main" equals HEAD and leaves an empty range. "side" forked at "first" and has its own
// commits, so it is no ancestor. From "merged", the range above main~4 contains the merge commit.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveRebaseTodoPlanRefusals,
    ::testing::Values(
        PlanRefusalCase{
            "head_itself", {}, "main", "there are no commits to include in the rebase plan"},
        PlanRefusalCase{
            "not_an_ancestor", {}, "side", "the selected rebase base is not an ancestor of HEAD"},
        PlanRefusalCase{"merge_above",
                        {"merged"},
                        "main~4",
                        "interactive rebase plans do not support merge commits yet"},
        PlanRefusalCase{"detached",
                        {"--detach"},
                        std::nullopt,
                        "interactive rebase requires a checked out branch"},
        PlanRefusalCase{
            "option_like_base", {}, "--all", "revision must not begin with \"-\": --all"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(InteractiveRebaseTodoTest, NoBranchPointAndNoBaseIsRefused) {
  // The orphan's first commit has no parent, so it shares no history with the other branches and
  // there is no point where they part.
  git_ok(repo(), {"switch", "-q", "--orphan", "alone"});
  commit_file("z.txt", "z\n", "alone");
  auto plan = plan_interactive_rebase_todo_checked(repo(), std::nullopt);
  EXPECT_EQ(plan ? std::string("no error") : plan.error().text(),
            "Git failed: no branch point could be found for this interactive rebase");
}

TEST_F(InteractiveRebaseTodoTest, AMovedHeadOrADirtyTreeRefusesTheExecute) {
  auto plan = plan_interactive_rebase_todo_checked(repo(), id("main~4"));
  ASSERT_TRUE(plan) << plan.error().text();
  // Taken before "sixth" is committed, so the ids stay those of the planned range for both calls.
  auto items = picks();
  write_file(repo() / "a.txt", "changed\n");
  std::string before = fingerprint();
  EXPECT_EQ(error_of(execute_interactive_rebase_todo_work(repo(), id("main~4"), plan->head, items)),
            "Git failed: interactive rebase requires a clean working tree");
  EXPECT_EQ(fingerprint(), before);
  // Cleans the tree again, so the second refusal cannot come from the first reason.
  git_ok(repo(), {"checkout", "--", "a.txt"});
  commit_file("e.txt", "e\n", "sixth");
  before = fingerprint();
  // main~5 is the commit that was main~4 at the plan, so the base still holds and only the head is
  // out of date.
  EXPECT_EQ(error_of(execute_interactive_rebase_todo_work(repo(), id("main~5"), plan->head, items)),
            "Git failed: repository history changed; review the interactive rebase plan again");
  EXPECT_EQ(fingerprint(), before);
}

}  // namespace
}  // namespace vellumark::testing
