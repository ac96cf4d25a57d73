/*
 * Runs message edits against a real repository and then asks git what became of the commits,
 * branches and index. Most tests go through `edit`, which hands the current HEAD to
 * `edit_commit_message_work` as the expected one, so an edit is refused for a stale HEAD only
 * where a test passes its own. Successful edits are judged by comparing trees, authors, dates and
 * parents before and after. Refused ones are judged by their exact error text and a repository
 * fingerprint that must not change.
 */
#include "history_actions/commit_message_edit.h"

#include <string>

#include <gtest/gtest.h>

#include "history_actions_fixture.h"

namespace vellumark::testing {
namespace {

// main: first (root), second, third (by another author, at another date), fourth, fifth.
class CommitMessageEditTest : public HistoryActionsTest {
 public:
  // After this, main~4 is the root "first", main~3 "second", main~2 "third", main~1 "fourth" and
  // main "fifth"; the revisions in the tests count on that depth.
  void SetUp() override {
    HistoryActionsTest::SetUp();
    // A fatal assertion in the base set-up returns only from that function, so without this check
    // the commits below would run on a half-made repository.
    if (HasFatalFailure()) return;
    write_file(repo() / "c.txt", "sea\n");
    git_ok(repo(), {"add", "c.txt"});
    // The author and date differ from those of the other commits, so a rewrite that put the
    // committer's identity or the current time in their place would show in the log comparisons.
    git_ok(repo(), {"commit", "-q", "-m", "fourth\n\nfourth body", "--author",
                    "Other Person <other@example.invalid>", "--date", "2001-02-03T04:05:06+0100"});
    commit_file("d.txt", "dee\n", "fifth");
  }
  Result<CommitMessageEditResult> edit(const std::string& commit, const std::string& title,
                                       const std::string& description = "") {
    // HEAD is read anew at each call, so a test can make several edits in a row although each one
    // moves HEAD.
    return edit_commit_message_work(repo(), commit, id("HEAD"), title, description);
  }
};

// origin/main points at main~1 itself and so holds it. origin/old points at main~3, two commits
// below, and does not. origin/HEAD leads to the same commit as origin/main but is only a symbolic
// ref, so the plan lists one name, not two.
TEST_F(CommitMessageEditTest, ThePlanReadsSubjectBodyAndTheRemoteBranchesHoldingIt) {
  git_ok(repo(), {"update-ref", "refs/remotes/origin/main", "main~1"});
  git_ok(repo(), {"update-ref", "refs/remotes/origin/old", "main~3"});
  git_ok(repo(), {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  auto plan = plan_commit_message_edit_work(repo(), "main~1");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->commit, id("main~1"));
  EXPECT_EQ(plan->head, id("HEAD"));
  EXPECT_EQ(plan->subject, "fourth");
  EXPECT_EQ(plan->body, "fourth body");
  EXPECT_EQ(plan->remote_refs, std::vector<std::string>{"origin/main"});
  auto bodiless = plan_commit_message_edit_work(repo(), "HEAD");
  ASSERT_TRUE(bodiless);
  EXPECT_EQ(bodiless->subject, "fifth");
  EXPECT_EQ(bodiless->body, "");
}

// The title starts with "#", which git's usual message clean-up in an editor would drop as a
// comment line; here it must survive. `main@{1}` is the branch's previous reflog value, so the
// comparisons with the old line hold only if the edit moves main in a single step. The commit
// below the edited one, main~2, keeps its id, since nothing it is hashed from has changed.
TEST_F(CommitMessageEditTest, BelowHeadOnlyTheMessageChangesAndTheBranchMoves) {
  std::string side = id("side");
  auto result = edit("main~1", "#123 fourth again", "new body");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->commit, id("HEAD"));
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%B|", "-n", "2", "main"}),
            "fifth\n|\n#123 fourth again\n\nnew body\n|");
  // Trees, authors and dates as they were, on a new line of commits.
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%T %an <%ae> %ad", "--date=raw", "main"}),
            git_ok(repo(), {"log", "--format=%T %an <%ae> %ad", "--date=raw", "main@{1}"}));
  EXPECT_EQ(id("main~2"), id("main@{1}~2"));
  EXPECT_EQ(id("side"), side);
  EXPECT_EQ(git_ok(repo(), {"status", "--porcelain"}), "");
  // Called directly, the work function leaves no entry in the undo journal.
  EXPECT_EQ(UndoJournal::process().undo_count(normalize_repository_key(repo())), 0u);
}

TEST_F(CommitMessageEditTest, AMergeAboveStaysAMergeOfTheSameSideOnItsOwnTree) {
  git_ok(repo(), {"switch", "-q", "merged"});
  std::string format = "--format=%T %an <%ae> %ad %s";
  std::string before = git_ok(repo(), {"log", "--first-parent", format, "--date=raw", "HEAD"});
  std::string second_parent = id("HEAD^2");
  auto result = edit("HEAD~1", "third, reworded");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(id("HEAD^2"), second_parent);
  EXPECT_EQ(git_ok(repo(), {"log", "-n", "1", "--format=%s", "HEAD~1"}), "third, reworded");
  std::string after = git_ok(repo(), {"log", "--first-parent", format, "--date=raw", "HEAD"});
  // Line one of each log is the merge and line two the reworded commit. The merge's line must be
  // equal, and so must everything from the second newline on; line two is left out because its
  // subject differs on purpose.
  EXPECT_EQ(after.substr(0, after.find('\n')), before.substr(0, before.find('\n')));
  EXPECT_EQ(after.substr(after.find('\n', after.find('\n') + 1)),
            before.substr(before.find('\n', before.find('\n') + 1)));
}

TEST_F(CommitMessageEditTest, TheRootADetachedHeadAndHeadItself) {
  std::string tree = id("HEAD^{tree}");
  ASSERT_TRUE(edit("main~4", "the very first"));
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "main~4"}), "the very first");
  // The rewritten root must still have no parent and be the only root main reaches; an old root
  // left in the history would add a second id here.
  EXPECT_EQ(git_ok(repo(), {"rev-list", "--max-parents=0", "main"}), id("main~4"));
  EXPECT_EQ(id("HEAD^{tree}"), tree);

  git_ok(repo(), {"switch", "-q", "--detach"});
  std::string main = id("main");
  ASSERT_TRUE(edit("HEAD~1", "fourth, detached"));
  EXPECT_EQ(git_ok(repo(), {"log", "-n", "1", "--format=%s", "HEAD~1"}), "fourth, detached");
  // With HEAD detached only HEAD moves, and the branch it was detached from stays on the old
  // commits.
  EXPECT_EQ(id("main"), main);
  git_ok(repo(), {"switch", "-q", "main"});

  // At HEAD the message alone is amended: a staged change stays staged.
  write_file(repo() / "d.txt", "staged\n");
  git_ok(repo(), {"add", "d.txt"});
  auto amended = edit("HEAD", "fifth, amended");
  ASSERT_TRUE(amended) << amended.error().text();
  EXPECT_EQ(git_ok(repo(), {"log", "-n", "1", "--format=%s", "HEAD"}), "fifth, amended");
  // `tree` was read before the first edit and still applies, as no rewrite changes a tree. Had the
  // amend taken in the index, the staged d.txt would have altered it.
  EXPECT_EQ(id("HEAD^{tree}"), tree);
  EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only"}), "d.txt");
}

// The expected HEAD is resolved to a commit before it is compared, so "main" matches while HEAD is
// on that branch.
TEST_F(CommitMessageEditTest, TheExpectedHeadMayNameTheBranch) {
  auto result = edit_commit_message_work(repo(), "main~1", "main", "fourth, by name", "");
  ASSERT_TRUE(result) << result.error().text();
}

// `title` also becomes the test's name, where GoogleTest accepts only letters, digits and
// underscores. `message` is the error without its "Git failed: " prefix, which the test adds.
struct MessageEditRefusalCase {
  const char* title;
  std::string commit;
  std::string expected_head;  // empty: HEAD as it is
  std::string title_text;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's title in place of its
// raw bytes.
void PrintTo(const MessageEditRefusalCase& c, std::ostream* out) { *out << c.title; }

class CommitMessageEditRefusals : public CommitMessageEditTest,
                                  public ::testing::WithParamInterface<MessageEditRefusalCase> {};

TEST_P(CommitMessageEditRefusals, LeaveTheRepositoryAsItWas) {
  const MessageEditRefusalCase& c = GetParam();
  std::string expected = c.expected_head.empty() ? id("HEAD") : id(c.expected_head);
  std::string before = fingerprint();
  EXPECT_EQ(error_of(edit_commit_message_work(repo(), c.commit, expected, c.title_text, "")),
            "Git failed: " + c.message);
  EXPECT_EQ(fingerprint(), before);
}

// Each row breaks one rule and is otherwise valid, so the message shows which check refused it.
// For "head_moved", HEAD~1 resolves to a real commit that is not HEAD. The blank title is two
// spaces, so whitespace alone counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Table, CommitMessageEditRefusals,
    ::testing::Values(
        MessageEditRefusalCase{"head_moved", "main~1", "HEAD~1", "x",
                               "HEAD changed before the commit message could be edited"},
        MessageEditRefusalCase{"not_below_head", "other", "", "x",
                               "selected commit is not reachable from HEAD"},
        MessageEditRefusalCase{"empty_title", "main~1", "", "  ", "commit title cannot be empty"},
        MessageEditRefusalCase{"option_like_revision", "--all", "", "x",
                               "revision must not begin with \"-\": --all"}),
    [](const auto& info) { return std::string(info.param.title); });

// A MERGE_HEAD file alone makes git see a merge in progress. It is written before the fingerprint
// is taken, so the comparison covers only what the refused edit might do.
TEST_F(CommitMessageEditTest, AGitOperationInProgressIsRefused) {
  write_file(repo() / ".git" / "MERGE_HEAD", id("side") + "\n");
  std::string before = fingerprint();
  EXPECT_EQ(error_of(edit("main~1", "x")),
            "Git failed: finish or abort the current Git operation before changing history");
  EXPECT_EQ(fingerprint(), before);
}

}  // namespace
}  // namespace vellumark::testing
