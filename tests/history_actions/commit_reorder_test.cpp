/*
 * Checks moving one commit next to another on the checked out branch, and the sessions that guard
 * such moves with a backup ref. A move takes two steps: the plan resolves the two revisions and
 * returns the range in its new order with a head and a base, and the execute takes those two back,
 * refusing if the head differs. Tables hold the moves that work and the requests that are refused,
 * while single tests cover dirty trees, conflicts and a very long range. The session tests begin a
 * session, reorder under it and finish it, reading the ref between the steps.
 */
#include "history_actions/commit_reorder.h"

#include <string>

#include <gtest/gtest.h>

#include "history_actions/rebase_safety_ref.h"
#include "history_actions/undo_redo.h"
#include "scripted_rebase_fixture.h"
#include "support/fast_import.h"
#include "support/run_program.h"

namespace vellumark::testing {
namespace {

using contract::CommitReorderPlacement;
// Placement is read in log order, newest first: Before puts the source directly above the target,
// so it becomes the newer of the two, and After puts it directly below, as the older.
constexpr auto kBefore = CommitReorderPlacement::Before;
constexpr auto kAfter = CommitReorderPlacement::After;

// main: first (root), second (A), third (B), fourth (C), fifth (D = HEAD).
class CommitReorderTest : public ScriptedRebaseFixture {
 public:
  // Plans and executes in one go, handing the plan's own head and base back, so the execute sees
  // the history that was planned. A plan that fails is returned as the error and nothing is
  // executed.
  Result<HistoryActionResult> reorder(const std::string& source, const std::string& target,
                                      CommitReorderPlacement placement) {
    auto plan = plan_commit_reorder_work(repo(), source, target, placement);
    if (!plan) return std::unexpected(plan.error());
    return execute_commit_reorder_work(repo(), source, target, placement, plan->head, plan->base);
  }
  std::string subjects() { return git_ok(repo(), {"log", "--format=%s", "HEAD"}); }
  // The journal is shared by the whole process and counts by repository key, so the path has to be
  // normalized to the key under which the actions file their entries.
  std::size_t undo_entries() {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
};

// One move that must succeed. Source and target are written as they stand before the move, since
// names such as main~2 mean other commits afterwards.
struct MoveCase {
  const char* title;
  std::string source;
  std::string target;
  CommitReorderPlacement placement;
  std::vector<std::string> planned;  // the range's subjects in their new order, oldest first
  std::string log;                   // subjects after the execute, newest first
  // False where the commits already stand in the order asked for; the execute then still succeeds
  // but must leave no undo entry.
  bool moved;
};

// GoogleTest finds this overload by the argument's type and prints the title for a failing
// parameter, where it would otherwise dump the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.title; }

class CommitReorderMoves : public CommitReorderTest,
                           public ::testing::WithParamInterface<MoveCase> {};

// Checks the plan before the execute, because its expected ids come from revisions relative to
// main, which the rebase moves. A real move must then add exactly one undo entry, and undoing it
// must bring back the very commit id HEAD had, not just the same order of subjects.
TEST_P(CommitReorderMoves, ReplayTheRangeInItsNewOrder) {
  const MoveCase& c = GetParam();
  std::string head = id("HEAD");
  auto plan = plan_commit_reorder_work(repo(), c.source, c.target, c.placement);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->source, id(c.source));
  EXPECT_EQ(plan->target, id(c.target));
  EXPECT_EQ(plan->head, head);
  std::vector<std::string> planned;
  for (const PlannedCommit& commit : plan->commits) planned.push_back(commit.subject);
  EXPECT_EQ(planned, c.planned);
  auto result =
      execute_commit_reorder_work(repo(), c.source, c.target, c.placement, plan->head, plan->base);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  // The result has to name the tip after the replay, which differs from plan->head whenever
  // commits were rewritten.
  EXPECT_EQ(result->commit, id("HEAD"));
  EXPECT_EQ(subjects(), c.log);
  EXPECT_EQ(git_ok(repo(), {"status", "--porcelain"}), "");
  ASSERT_EQ(undo_entries(), c.moved ? 1u : 0u);
  // With no entry in the journal there is nothing to undo, so the no-op case ends here.
  if (!c.moved) return;
  auto undone = undo_redo_app_action(repo(), UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(undone->message, "Undid Reorder commits.");
  EXPECT_EQ(id("HEAD"), head);
}

// In the first case main is "fifth" and main~2 is "third", so the range is third, fourth, fifth.
// Before puts "fifth" just above "third", giving third, fifth, fourth, which the log shows from
// the other end. After puts it below, giving fifth, third, fourth. The range begins at the older
// of the two commits, whichever is dragged. In the last case "third" already stands directly above
// "second", so nothing moves.
INSTANTIATE_TEST_SUITE_P(Table, CommitReorderMoves,
                         ::testing::Values(MoveCase{"d_onto_b_before",
                                                    "main",
                                                    "main~2",
                                                    kBefore,
                                                    {"third", "fifth", "fourth"},
                                                    "fourth\nfifth\nthird\nsecond\nfirst",
                                                    true},
                                           MoveCase{"d_onto_b_after",
                                                    "main",
                                                    "main~2",
                                                    kAfter,
                                                    {"fifth", "third", "fourth"},
                                                    "fourth\nthird\nfifth\nsecond\nfirst",
                                                    true},
                                           MoveCase{"b_onto_d_before",
                                                    "main~2",
                                                    "main",
                                                    kBefore,
                                                    {"fourth", "fifth", "third"},
                                                    "third\nfifth\nfourth\nsecond\nfirst",
                                                    true},
                                           MoveCase{"parent_of_head_becomes_the_tip",
                                                    "main~1",
                                                    "main",
                                                    kBefore,
                                                    {"fifth", "fourth"},
                                                    "fourth\nfifth\nthird\nsecond\nfirst",
                                                    true},
                                           MoveCase{"a_no_op_appends_no_entry",
                                                    "main~2",
                                                    "main~3",
                                                    kBefore,
                                                    {"second", "third", "fourth", "fifth"},
                                                    "fifth\nfourth\nthird\nsecond\nfirst",
                                                    false}),
                         [](const auto& info) { return std::string(info.param.title); });

struct ReorderRefusalCase {
  const char* title;
  // Arguments for switch_head; an empty list keeps the fixture's own branch checked out.
  std::vector<std::string> switch_to;
  std::string source;
  std::string target;
  // The text after "Git failed: ", which the test puts in front.
  std::string message;
};

void PrintTo(const ReorderRefusalCase& c, std::ostream* out) { *out << c.title; }

class CommitReorderRefusals : public CommitReorderTest,
                              public ::testing::WithParamInterface<ReorderRefusalCase> {};

// The plan and the execute refuse alike, and leave refs, index and worktree bytes as they were.
TEST_P(CommitReorderRefusals, LeaveTheRepositoryAsItWas) {
  const ReorderRefusalCase& c = GetParam();
  switch_head(c.switch_to);
  // Taken after the switch, which itself changes HEAD, so that a difference can come only from the
  // plan or the execute.
  std::string before = fingerprint();
  EXPECT_EQ(error_of(plan_commit_reorder_work(repo(), c.source, c.target, kBefore)),
            "Git failed: " + c.message);
  // No plan exists to take values from, so ids from HEAD are sent. The expected text is still the
  // case's own refusal and not the one about changed history. The placement differs from the
  // plan's call above, so both are refused alike.
  EXPECT_EQ(error_of(execute_commit_reorder_work(repo(), c.source, c.target, kAfter, id("HEAD"),
                                                 id("HEAD~1"))),
            "Git failed: " + c.message);
  EXPECT_EQ(fingerprint(), before);
}

// Root fails because "first" has no parent to serve as a base. main~1 and HEAD^ both name
// "fourth", so sameness has to be judged on resolved ids and not on the text. The branch "merged"
// ends in a merge: its first-parent ancestors are ordinary commits, but moving them would mean
// replaying the merge, while side~1 is reachable only through the other parent. Revisions that
// start with a dash are turned away by their text.
INSTANTIATE_TEST_SUITE_P(
    Table, CommitReorderRefusals,
    ::testing::Values(
        ReorderRefusalCase{
            "root", {}, "main~4", "main", "commit reordering requires commits with one parent"},
        ReorderRefusalCase{"the_same_commit_in_two_forms",
                           {},
                           "main~1",
                           "HEAD^",
                           "drag a commit onto an adjacent commit"},
        ReorderRefusalCase{"merge_above",
                           {"merged"},
                           "merged~1",
                           "merged~2",
                           "commit reordering does not support merge commits yet"},
        ReorderRefusalCase{"dragged_off_the_first_parent_line",
                           {"merged"},
                           "side~1",
                           "merged~1",
                           "the dragged commit is not on the current branch"},
        ReorderRefusalCase{"target_off_the_first_parent_line",
                           {"merged"},
                           "merged~1",
                           "side~1",
                           "the target commit is not on the current branch"},
        ReorderRefusalCase{"detached",
                           {"--detach"},
                           "HEAD",
                           "HEAD~1",
                           "commit reordering requires a checked out branch"},
        // The commits are resolved beside the inspection; the inspection's refusal still wins.
        ReorderRefusalCase{"detached_and_a_target_naming_nothing",
                           {"--detach"},
                           "HEAD",
                           "no-such-revision",
                           "commit reordering requires a checked out branch"},
        ReorderRefusalCase{
            "option_like_source", {}, "--all", "HEAD", "revision must not begin with \"-\": --all"},
        ReorderRefusalCase{
            "option_like_target", {}, "HEAD", "-n", "revision must not begin with \"-\": -n"}),
    [](const auto& info) { return std::string(info.param.title); });

// A dirty tree does not stop the plan, which lists the changed paths; only the execute refuses it.
TEST_F(CommitReorderTest, ADirtyTreeIsPlannedButNotReorderedAndAMoveIsToldFirst) {
  write_file(repo() / "a.txt", "changed\n");
  auto plan = plan_commit_reorder_work(repo(), "main", "main~2", kBefore);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->dirty_paths, std::vector<std::string>{"a.txt"});
  std::string before = fingerprint();
  EXPECT_EQ(error_of(execute_commit_reorder_work(repo(), "main", "main~2", kBefore, plan->head,
                                                 plan->base)),
            "Git failed: commit reordering requires a clean working tree");
  // The tree is still dirty here, yet the answer is about changed history, so the head is compared
  // before the tree is judged. Twelve characters of the right id also count as a difference: the
  // comparison wants the full id.
  EXPECT_EQ(error_of(execute_commit_reorder_work(repo(), "main", "main~2", kBefore,
                                                 plan->head.substr(0, 12), plan->base)),
            "Git failed: repository history changed; review the commit reorder again");
  EXPECT_EQ(fingerprint(), before);
}

// With "sixth" on top, main~4 is "second". Placing "sixth" below it replays an edit to a line that
// does not exist yet, so git stops. That is a successful result whose state is Rebase, not an
// error, and callers have to look at the state to tell the two apart.
TEST_F(CommitReorderTest, AConflictLeavesTheRebaseStoppedWithoutAnUndoEntry) {
  commit_file("a.txt", "one\nTWO\n", "sixth");      // changes the line "second" added
  auto result = reorder("main", "main~4", kAfter);  // "sixth" below "second"
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Rebase);
  EXPECT_EQ(undo_entries(), 0u);
}

// Here the merge is one of the two commits named, not one lying above them, so the refusal is
// about parents and not the one for merges within the range.
TEST_F(CommitReorderTest, AMergeAsTheOlderCommitIsRefused) {
  git_ok(repo(), {"switch", "-q", "merged"});
  commit_file("m.txt", "m\n", "above the merge");
  std::string before = fingerprint();
  EXPECT_EQ(error_of(plan_commit_reorder_work(repo(), "HEAD", "HEAD~1", kAfter)),
            "Git failed: commit reordering requires commits with one parent");
  EXPECT_EQ(fingerprint(), before);
}

// ~3,100 commits in the range: the order is past what one variable holds.
TEST_F(CommitReorderTest, ARangeOfThousandsOfCommitsReachesTheEditor) {
  std::string stream;
  // Each commit replaces many.txt with its own number, so no two neighbours have the same tree and
  // none is empty.
  for (int n = 1; n <= 3100; ++n) {
    std::string content = std::to_string(n) + "\n";
    stream += "commit refs/heads/main\ncommitter T <t@example.invalid> 1577836800 +0000\n";
    // The count covers exactly the bytes that follow: "c" and its newline make 2. In the same way
    // the file for commit 10 is "10" and a newline, 3 bytes, which is why its size is computed.
    stream += "data 2\nc\n";
    // Only the first commit needs a parent named, since fast-import builds later ones on the
    // branch tip it has in memory. The ^0 makes it read the existing tip, as a branch cannot be
    // given as its own starting point by plain name.
    if (n == 1) stream += "from refs/heads/main^0\n";
    stream +=
        "M 100644 inline many.txt\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
  }
  write_file(work_ / "stream", stream);
  auto imported = testing::fast_import(repo(), work_ / "stream");
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  // The import moves the branch but touches neither index nor worktree. Without the reset the tree
  // would look dirty and the reorder would be refused.
  git_ok(repo(), {"reset", "-q", "--hard"});
  std::string head = id("HEAD");
  // After the import main is commit 3100, so main~3099 is commit 1 and main~3098 is commit 2,
  // which already stands directly above it.
  auto result = reorder("main~3098", "main~3099", kBefore);  // a no-op over 3,100 commits
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean) << result->output;
  // An unchanged order must keep the very same commits, not equal copies with new ids.
  EXPECT_EQ(id("HEAD"), head);
}

// Adds a view of the backup refs, read through git itself, so the tests do not have to rely on
// what the session calls report.
class ReorderSessionTest : public CommitReorderTest {
 public:
  // Gives the name and id of what is stored under the backup prefix, and an empty string once
  // nothing is left there.
  std::string safety_ref() {
    return git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)",
                           "refs/vellumark/rebase-backups/"});
  }
};

// The slash in the branch name checks that it is carried into the ref name unchanged. The ref has
// to keep the tip from before the first reorder, because that is the state a whole session can be
// taken back to.
TEST_F(ReorderSessionTest, ASessionKeepsTheStartTipThroughReordersUntilFinished) {
  git_ok(repo(), {"switch", "-q", "-c", "feature/login"});
  std::string start = id("HEAD");
  auto session = begin_commit_reorder_session_work(repo(), "feature/login", start);
  ASSERT_TRUE(session) << session.error().text();
  EXPECT_EQ(session->branch, "feature/login");
  EXPECT_EQ(session->start_tip, start);
  EXPECT_EQ(session->safety_ref, "refs/vellumark/rebase-backups/feature/login");
  EXPECT_EQ(safety_ref(), session->safety_ref + " " + start);
  // Rewrites the tip, so from here id("HEAD") differs from start and can serve as the stale value
  // below.
  ASSERT_TRUE(reorder("HEAD", "HEAD~2", kBefore));
  // Begun again on the moved branch: the first start tip, the ref unchanged.
  auto again = begin_commit_reorder_session_work(repo(), "feature/login", id("HEAD"));
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->start_tip, start);
  EXPECT_EQ(safety_ref(), session->safety_ref + " " + start);
  // A stale start tip fails with git's output, in the operation log.
  std::size_t logged = logged_commands().size();
  auto stale = finish_commit_reorder_session_work(repo(), session->safety_ref, id("HEAD"));
  ASSERT_FALSE(stale);
  // One more logged command shows that git was run and refused, unlike a bad name, which is turned
  // down before git starts.
  EXPECT_EQ(logged_commands().size(), logged + 1);
  EXPECT_EQ(safety_ref(), session->safety_ref + " " + start);
  ASSERT_TRUE(finish_commit_reorder_session_work(repo(), session->safety_ref, start));
  EXPECT_EQ(safety_ref(), "");
  // The ref is already gone, so finishing twice is an error and not a silent success.
  EXPECT_FALSE(finish_commit_reorder_session_work(repo(), session->safety_ref, start));
}

// The first call names a branch that is not checked out, the second an id that is not the tip. The
// fingerprint is compared before HEAD is detached, as the switch would change it.
TEST_F(ReorderSessionTest, BeginRefusesAnotherBranchAStaleTipAndADetachedHead) {
  std::string before = fingerprint();
  EXPECT_EQ(error_of(begin_commit_reorder_session_work(repo(), "other", id("HEAD"))),
            "Git failed: branch history changed; open commit reordering again");
  EXPECT_EQ(error_of(begin_commit_reorder_session_work(repo(), "main", id("HEAD~1"))),
            "Git failed: branch history changed; open commit reordering again");
  EXPECT_EQ(fingerprint(), before);
  git_ok(repo(), {"switch", "-q", "--detach"});
  EXPECT_EQ(error_of(begin_commit_reorder_session_work(repo(), "main", id("HEAD"))),
            "Git failed: commit reordering requires a checked out branch");
}

TEST_F(ReorderSessionTest, FinishChecksOnlyTheNameAndWorksDuringARebase) {
  std::size_t logged = logged_commands().size();
  // The id is the true tip of main, so a check of the value alone would let the branch be deleted;
  // the prefix of the name is what stops it.
  EXPECT_EQ(error_of(finish_commit_reorder_session_work(repo(), "refs/heads/main", id("HEAD"))),
            "Git failed: invalid rebase safety reference");
  EXPECT_EQ(logged_commands().size(), logged);  // no git ran
  // The bare prefix, with no branch name after it, is refused as well.
  EXPECT_FALSE(
      finish_commit_reorder_session_work(repo(), "refs/vellumark/rebase-backups/", id("HEAD")));
  auto session = begin_commit_reorder_session_work(repo(), "main", id("HEAD"));
  ASSERT_TRUE(session);
  // Committed after the session began, so start_tip is still "fifth". The reorder below then
  // conflicts and leaves a rebase in progress, during which finishing must still work.
  commit_file("a.txt", "one\nTWO\n", "sixth");
  ASSERT_EQ(reorder("main", "main~4", kAfter)->repository.repository_state,
            RepositoryState::Rebase);
  EXPECT_TRUE(finish_commit_reorder_session_work(repo(), session->safety_ref, session->start_tip));
  EXPECT_EQ(safety_ref(), "");
}

}  // namespace
}  // namespace vellumark::testing
