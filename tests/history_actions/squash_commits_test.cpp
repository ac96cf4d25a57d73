/*
 * Squashes commits of a small linear history and checks the resulting messages, trees, local
 * changes and undo entries. Two paths are covered: a range ending at HEAD becomes one commit on
 * its base, while a range further down is folded and the commits above it are replayed. Refusals
 * and failures are checked by comparing the repository before and after, including staged,
 * unstaged and untracked changes. The last test runs a squash inside a reorder session and then
 * resets to the session's start before finishing it.
 */
#include "history_actions/squash_commits.h"

#include <string>

#include <gtest/gtest.h>

#include "history_actions/rebase_safety_ref.h"
#include "history_actions/reset_action.h"
#include "history_actions/undo_redo.h"
#include "scripted_rebase_fixture.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::testing {
namespace {

// main: first (root), second, third, fourth, fifth ("fifth body") = HEAD.
class SquashCommitsTest : public ScriptedRebaseFixture {
 public:
  // Passes the current HEAD as the one the user saw, so the check for a moved HEAD is satisfied;
  // the test of that check calls the function directly.
  Result<HistoryActionResult> squash(const std::vector<std::string>& commits) {
    return squash_commits_work(repo(), commits, id("HEAD"));
  }
  // Each message of main, newest first, ended by "|".
  std::string messages() { return git_ok(repo(), {"log", "--format=%B|", "main"}); }
  // The journal is shared by the whole process and keyed by repository, so the path must be
  // normalized to find this repository's entries.
  std::size_t undo_entries() {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
  // Staged and unstaged changes to one file, and an untracked one.
  void make_local_changes() {
    // Staging between the two writes leaves the file different in HEAD, index and working tree, so
    // a restore that merges staged and unstaged changes is noticed.
    write_file(repo() / "a.txt", "one\ntwo\nstaged\n");
    git_ok(repo(), {"add", "a.txt"});
    write_file(repo() / "a.txt", "one\ntwo\nstaged\nunstaged\n");
    write_file(repo() / "new.txt", "untracked\n");
  }
  std::string local_changes() {
    // Status only names the untracked file, so its content is added separately.
    return git_ok(repo(), {"status", "--porcelain"}) + "\n" + git_ok(repo(), {"diff"}) + "\n" +
           git_ok(repo(), {"diff", "--cached"}) + "\n" + read_file(repo() / "new.txt");
  }
};

TEST_F(SquashCommitsTest, AtHeadOneCommitOnTheBaseKeepsTheTreeAndTheLocalChanges) {
  std::string tree = id("HEAD^{tree}");
  // Resolved to an id beforehand, because main moves with the squash and main~2 would then name
  // another commit.
  std::string base = id("main~2");
  make_local_changes();
  std::string changes = local_changes();
  auto result = squash({"main~1", "main"});  // oldest first: the walk goes from HEAD down
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(result->commit, id("HEAD"));
  EXPECT_EQ(id("HEAD~1"), base);
  EXPECT_EQ(id("HEAD^{tree}"), tree);
  // The messages are joined newest first: "fifth" with its body, a blank line, then "fourth".
  EXPECT_EQ(git_ok(repo(), {"log", "-n", "1", "--format=%B|", "HEAD"}),
            "fifth\n\nfifth body\n\nfourth\n|");
  EXPECT_EQ(local_changes(), changes);
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
  // A squash at HEAD adds nothing to the undo journal, unlike the one below HEAD in the next test,
  // which can be undone there.
  EXPECT_EQ(undo_entries(), 0u);
}

TEST_F(SquashCommitsTest, BelowHeadTheRangeIsFoldedAndTheRestReplayed) {
  std::string tree = id("HEAD^{tree}");
  std::string head = id("HEAD");
  // main~2 is "third" and main~3 is "second". They become one commit on "first", and "fourth" and
  // "fifth" are replayed above it, so five commits become four while the final tree stays the
  // same.
  auto result = squash({"main~2", "main~3"});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean) << result->output;
  EXPECT_EQ(messages(), "fifth\n\nfifth body\n|\nfourth\n|\nthird\n\nsecond\n|\nfirst\n|");
  EXPECT_EQ(id("HEAD^{tree}"), tree);
  bool recorded = false;
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    recorded |= record.capability == "git_squash_below_head" && record.status == "supported";
  }
  EXPECT_TRUE(recorded);
  auto undone = undo_redo_app_action(repo(), UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(undone->message, "Undid Squash commits.");
  EXPECT_EQ(id("HEAD"), head);
}

// An empty switch_to adds no arguments to the branch switch. The title becomes part of the test's
// name, so it must be unique and consist of letters, digits and underscores.
struct SquashRefusalCase {
  const char* title;
  std::vector<std::string> switch_to;
  std::vector<std::string> commits;
  std::string message;
};

// GoogleTest finds this overload through the argument's namespace and prints the title in place of
// the struct's raw bytes.
void PrintTo(const SquashRefusalCase& c, std::ostream* out) { *out << c.title; }

class SquashRefusals : public SquashCommitsTest,
                       public ::testing::WithParamInterface<SquashRefusalCase> {};

// The refusals leave refs, index, worktree bytes and the stash list as they were.
TEST_P(SquashRefusals, LeaveTheRepositoryAsItWas) {
  const SquashRefusalCase& c = GetParam();
  switch_head(c.switch_to);
  // Taken after the switch, so that moving to another branch does not count as a change made by
  // the squash.
  std::string before = fingerprint();
  EXPECT_EQ(error_of(squash(c.commits)), "Git failed: " + c.message);
  EXPECT_EQ(fingerprint(), before);
}

// The cases with "merged" differ in where the merge lies. In one, side is reached only through the
// merge's second parent, so the range is not contiguous. In the other the range itself is fine,
// but the merge above it would have to be replayed. "main" and "HEAD" pass the count of two and
// fail only as one distinct commit.
INSTANTIATE_TEST_SUITE_P(
    Table, SquashRefusals,
    ::testing::Values(
        SquashRefusalCase{"one_commit", {}, {"main"}, "select at least two commits to squash"},
        SquashRefusalCase{"the_same_commit_twice",
                          {},
                          {"main", "HEAD"},
                          "select at least two distinct commits to squash"},
        SquashRefusalCase{"a_gap",
                          {},
                          {"main", "main~2"},
                          "squash requires a contiguous first-parent range on the current branch"},
        SquashRefusalCase{"the_root",
                          {},
                          {"main~4", "main~3"},
                          "squashing a range that includes the root commit is not supported yet"},
        SquashRefusalCase{"another_branch",
                          {},
                          {"other", "side"},
                          "the selected commits are not on the current branch"},
        SquashRefusalCase{"off_the_first_parent_line",
                          {"merged"},
                          {"merged", "side"},
                          "squash requires a contiguous first-parent range on the current branch"},
        SquashRefusalCase{"merge_above",
                          {"merged"},
                          {"merged~1", "merged~2"},
                          "interactive rebase plans do not support merge commits yet"},
        SquashRefusalCase{"option_like_revision",
                          {},
                          {"main", "--all"},
                          "revision must not begin with \"-\": --all"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(SquashCommitsTest, AMovedHeadIsRefusedBeforeAnythingIsStashed) {
  make_local_changes();
  std::string before = fingerprint();
  // HEAD~1 stands for a HEAD that has moved since the user looked. The local changes are there so
  // that an early stash would show in the fingerprint.
  EXPECT_EQ(error_of(squash_commits_work(repo(), {"main", "main~1"}, id("HEAD~1"))),
            "Git failed: HEAD changed; review the squash action again");
  EXPECT_EQ(fingerprint(), before);
}

// Where the Part leaves the branch on the base with the changes staged, the branch goes back to
// the old HEAD, and the local changes come back onto it.
TEST_F(SquashCommitsTest, AtHeadAFailedCommitLeavesTheBranchAtTheOldHead) {
  std::string head = id("HEAD");
  make_local_changes();
  std::string changes = local_changes();
  // The hook makes git refuse the commit after the squash has begun. It writes to standard error,
  // and the test looks for that word in the reported message.
  write_file(repo() / ".git" / "hooks" / "pre-commit", "#!/bin/sh\necho refused >&2\nexit 1\n");
  // Git skips a hook that is not executable, and the commit would then succeed.
  std::filesystem::permissions(repo() / ".git" / "hooks" / "pre-commit",
                               std::filesystem::perms::owner_all);
  auto refused = squash({"main", "main~1"});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("refused"), std::string::npos) << refused.error().text();
  EXPECT_EQ(id("HEAD"), head);
  EXPECT_EQ(local_changes(), changes);
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
  // Left in place, the hook would also refuse the commits made below.
  std::filesystem::remove(repo() / ".git" / "hooks" / "pre-commit");

  // Two commits that undo each other leave nothing to commit.
  git_ok(repo(), {"stash", "-q", "-u"});
  commit_file("x.txt", "x\n", "add x");
  git_ok(repo(), {"rm", "-q", "x.txt"});
  git_ok(repo(), {"commit", "-q", "-m", "remove x"});
  git_ok(repo(), {"stash", "pop", "-q", "--index"});
  head = id("HEAD");
  changes = local_changes();
  // Adding and removing x.txt cancel out, so the squashed tree equals the base tree and the commit
  // fails for lack of changes.
  ASSERT_FALSE(squash({"main", "main~1"}));
  EXPECT_EQ(id("HEAD"), head);
  EXPECT_EQ(local_changes(), changes);
}

// "Squash selected" inside a recomposition session, then "Restore original".
TEST_F(SquashCommitsTest, InASessionTheSafetyRefOutlivesTheSquashAndRestoreEndsAtTheStart) {
  std::string start = id("HEAD");
  auto session = begin_commit_reorder_session_work(repo(), "main", start);
  ASSERT_TRUE(session) << session.error().text();
  auto squashed = squash({"main~2", "main~3"});
  ASSERT_TRUE(squashed) << squashed.error().text();
  ASSERT_EQ(squashed->repository.repository_state, RepositoryState::Clean);
  // The squash moves the branch, but the session's ref must still hold the old tip, since that is
  // what the restore returns to.
  EXPECT_EQ(id(session->safety_ref), start);
  EXPECT_FALSE(std::filesystem::exists(repo() / ".git" / "vellumark" / "rebase-reword.json"));
  auto plan = plan_reset_preview(repo(), session->start_tip);
  ASSERT_TRUE(plan) << plan.error().text();
  // plan->head is the tip after the squash, so the reset expects the rewritten branch and not the
  // session's start.
  auto reset = execute_reset_work(repo(), plan->target, plan->head, contract::ResetMode::Hard);
  ASSERT_TRUE(reset) << reset.error().text();
  // Finishing comes after the reset, when the branch is back at start_tip; the ref is then removed
  // and nothing remains under refs/vellumark/.
  auto finished =
      finish_commit_reorder_session_work(repo(), session->safety_ref, session->start_tip);
  ASSERT_TRUE(finished) << finished.error().text();
  EXPECT_EQ(id("HEAD"), start);
  EXPECT_EQ(git_ok(repo(), {"for-each-ref", "refs/vellumark/"}), "");
}

}  // namespace
}  // namespace vellumark::testing
