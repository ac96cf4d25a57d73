/*
 * Runs the branch_actions helpers against a real repository that is built afresh for each test,
 * and compares their answers with what git itself reports through git_ok. SetUp leaves two empty
 * commits on main and an annotated tag on the first, so ids, counts and ancestry have known
 * answers. Helpers return a result that holds either a value or an error, and the tests check both
 * sides, down to the wording of errors. Later tests add a bare clone, a MERGE_HEAD file, a stash
 * or a fault program for git on top of that same start.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/git_test_support.h"
#include "remote_actions/remote_fixture.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;

// HEAD is commit "two" and HEAD~1 is commit "one". The counts 1 and 2 in the range tests and the
// ancestry answers rest on exactly these two commits, so another commit here changes them.
class BranchHelpers : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    git_ok(work_.path(), {"init", "-q", "-b", "main"});
    git_ok(work_.path(), {"commit", "-q", "--allow-empty", "-m", "one"});
    git_ok(work_.path(), {"commit", "-q", "--allow-empty", "-m", "two"});
    git_ok(work_.path(), {"tag", "-a", "-m", "annotated", "v1", "HEAD~1"});
  }
  // Does not peel: for an annotated tag this is the id of the tag object, and for a branch or HEAD
  // it is the commit.
  std::string id(const std::string& revision) {
    return git_ok(work_.path(), {"rev-parse", "--verify", revision});
  }
  // Each line is a 40-digit id, a space and the stash message; an empty string means that there is
  // no stash.
  std::string stash_list() { return git_ok(work_.path(), {"stash", "list", "--format=%H %s"}); }
};

TEST_F(BranchHelpers, RevisionsResolveToFullCommitIds) {
  std::string first = id("HEAD~1");
  // The tag object is peeled, so v1 gives the id of commit "one".
  EXPECT_EQ(branch_actions::resolve_commit_oid(work_.path(), "v1").value(), first);
  EXPECT_EQ(branch_actions::resolve_commit_oid(work_.path(), first.substr(0, 8)).value(), first);
  // The dashed words must be taken as revisions and fail, not act as options. HEAD^{tree} does
  // exist, but a tree cannot be turned into a commit.
  for (const std::string revision : {"nothing", "--all", "-h", "HEAD^{tree}"}) {
    auto refused = branch_actions::resolve_commit_oid(work_.path(), revision);
    ASSERT_FALSE(refused) << revision;
    EXPECT_NE(refused.error().text().find("fatal: "), std::string::npos) << refused.error().text();
  }
}

TEST_F(BranchHelpers, OptionalRevisionsAreIdsOrNone) {
  EXPECT_EQ(branch_actions::resolve_optional_revision(work_.path(), "refs/heads/main").value(),
            id("main"));
  // An annotated tag is its own object, not its commit.
  EXPECT_EQ(branch_actions::resolve_optional_revision(work_.path(), "refs/tags/v1").value(),
            id("refs/tags/v1"));
  // A missing revision is a successful result that holds nullopt, not an error, and so is a word
  // that looks like an option.
  for (const std::string missing : {"refs/heads/nothing", "--all", "-q"}) {
    EXPECT_EQ(branch_actions::resolve_optional_revision(work_.path(), missing).value(),
              std::nullopt)
        << missing;
  }
}

TEST_F(BranchHelpers, WarningsOnStandardErrorChangeNoIdAndNoCount) {
  testing::FaultGit fault(data_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  // From here git runs through the fault program also write to standard error. Were that text
  // mixed into the output, ids would no longer match and the count would not parse.
  fault.add_stderr_noise();
  EXPECT_EQ(branch_actions::resolve_commit_oid(work_.path(), "v1").value(), id("HEAD~1"));
  EXPECT_EQ(branch_actions::resolve_optional_revision(work_.path(), "refs/heads/main").value(),
            id("main"));
  EXPECT_EQ(branch_actions::count_commits_in_range(work_.path(), "HEAD~1..HEAD").value(), 1u);
  EXPECT_TRUE(branch_actions::check_branch_name(work_.path(), "feature/x"));
  // The checkout has no changes, so nothing is stashed and the answer is false; the noise must not
  // pass for a change.
  EXPECT_FALSE(branch_actions::auto_stash_local_changes(work_.path(), "nothing").value());
}

TEST_F(BranchHelpers, RangesCount) {
  EXPECT_EQ(branch_actions::count_commits_in_range(work_.path(), "HEAD..HEAD").value(), 0u);
  // A single revision counts the commits reachable from it, itself included: "two" and "one" make
  // 2. An unknown end of a range is an error, not 0.
  EXPECT_EQ(branch_actions::count_commits_in_range(work_.path(), "HEAD").value(), 2u);
  EXPECT_FALSE(branch_actions::count_commits_in_range(work_.path(), "nothing..HEAD"));
}

TEST_F(BranchHelpers, CountsParseAsUnsignedDecimals) {
  struct Row {
    std::string text;
    std::string outcome;
  };
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and one more is reported
  // as too large. A leading plus is accepted, but it needs a digit after it.
  const std::vector<Row> rows = {
      {"0", "0"},
      {"+12", "12"},
      {"18446744073709551615", "18446744073709551615"},
      {"", "invalid revision count: cannot parse integer from empty string"},
      {"+", "invalid revision count: invalid digit found in string"},
      {"-1", "invalid revision count: invalid digit found in string"},
      {"1 2", "invalid revision count: invalid digit found in string"},
      {"18446744073709551616", "invalid revision count: number too large to fit in target type"},
  };
  for (const Row& row : rows) {
    auto parsed = branch_actions::parse_revision_count(row.text);
    // Value and error become one string, so a single column of the table covers both outcomes.
    std::string outcome = parsed ? std::to_string(*parsed) : parsed.error().payload();
    EXPECT_EQ(outcome, row.outcome) << row.text;
  }
}

TEST_F(BranchHelpers, AncestryIsYesNoOrAFailure) {
  EXPECT_TRUE(branch_actions::is_ancestor(work_.path(), "HEAD~1", "HEAD").value());
  // A commit counts as its own ancestor.
  EXPECT_TRUE(branch_actions::is_ancestor(work_.path(), "HEAD", "HEAD").value());
  EXPECT_FALSE(branch_actions::is_ancestor(work_.path(), "HEAD", "HEAD~1").value());
  // Forty f's have the form of an id but name no object here. That has to be told apart from a
  // plain "no", which is a value of false.
  auto unknown = branch_actions::is_ancestor(work_.path(), std::string(40, 'f'), "HEAD");
  ASSERT_FALSE(unknown) << "an unknown commit is no answer";
  EXPECT_NE(unknown.error().payload(), "Git could not compare the selected branches");
  auto branch = branch_actions::is_branch_ancestor(work_.path(), std::string(40, 'f'), "HEAD");
  ASSERT_FALSE(branch);
  // is_ancestor passes on a different message for the same unknown commit, while
  // is_branch_ancestor answers with this fixed sentence.
  EXPECT_EQ(branch.error().text(), "Git failed: Git could not compare the selected branches");
  EXPECT_TRUE(branch_actions::is_branch_ancestor(work_.path(), "HEAD~1", "HEAD").value());
}

TEST_F(BranchHelpers, BranchNamesAreGitsAndNeverAnotherBranch) {
  // Leaving "previous" for main is what gives "@{-1}" a branch to name further down.
  git_ok(work_.path(), {"switch", "-q", "-c", "previous"});
  git_ok(work_.path(), {"switch", "-q", "main"});
  // main exists already and is still accepted: the check is about the form of a name, not whether
  // it is free.
  for (const std::string accepted : {"feature/x", "main", "x-y"}) {
    EXPECT_TRUE(branch_actions::check_branch_name(work_.path(), accepted)) << accepted;
  }
  for (const std::string refused : {"a..b", "-x", "--exec=pwd", "", "HEAD", "a b", "x.lock"}) {
    auto checked = branch_actions::check_branch_name(work_.path(), refused);
    ASSERT_FALSE(checked) << refused;
    EXPECT_TRUE(checked.error().text().starts_with("Git failed: fatal: "))
        << checked.error().text();
  }
  // Git reads "@{-1}" as the branch checked out before: a name for another branch.
  auto previous = branch_actions::check_branch_name(work_.path(), "@{-1}");
  ASSERT_FALSE(previous);
  EXPECT_EQ(previous.error().payload(), "`@{-1}` names another branch; choose a plain branch name");
}

TEST_F(BranchHelpers, SwitchesNeedACheckoutWithoutAnOperation) {
  EXPECT_TRUE(branch_actions::ensure_branch_switch_allowed(work_.path()));
  // The clone is made before .git gets its MERGE_HEAD, so the first check above runs on a plain
  // checkout.
  std::filesystem::path bare = work_ / "bare.git";
  git_ok(work_.path(), {"clone", "-q", "--bare", work_.path().string(), bare.string()});
  // A bare repository is refused as bare whatever else is going on.
  testing::write_file(bare / "MERGE_HEAD", id("HEAD") + "\n");
  EXPECT_EQ(branch_actions::ensure_branch_switch_allowed(bare).error().text(),
            "Git failed: bare repositories do not have a branch checkout");
  // Git marks a merge in progress by this file, so writing it is enough and no real merge is
  // needed.
  testing::write_file(work_ / ".git" / "MERGE_HEAD", id("HEAD") + "\n");
  EXPECT_EQ(branch_actions::ensure_branch_switch_allowed(work_.path()).error().text(),
            "Git failed: finish or abort the current Git operation before switching branches");
}

TEST_F(BranchHelpers, TheAutoStashSavesUntrackedButNeverIgnoredFiles) {
  // The ignore file has to be committed first. Left untracked, it would itself be a change to
  // stash, and the first call would answer true.
  testing::write_file(work_ / ".gitignore", "*.log\n");
  git_ok(work_.path(), {"add", ".gitignore"});
  git_ok(work_.path(), {"commit", "-q", "-m", "ignore"});
  testing::write_file(work_ / "only.log", "ignored\n");
  EXPECT_FALSE(branch_actions::auto_stash_local_changes(work_.path(), "ignored only").value());
  EXPECT_EQ(stash_list(), "");
  testing::write_file(work_ / "new.txt", "untracked\n");
  EXPECT_TRUE(branch_actions::auto_stash_local_changes(work_.path(), "with untracked").value());
  // Index 41 skips the 40 digits of the id and the space after it.
  EXPECT_EQ(stash_list().substr(41), "On main: with untracked");
  EXPECT_FALSE(std::filesystem::exists(work_ / "new.txt"));
  EXPECT_TRUE(std::filesystem::exists(work_ / "only.log"));
  // Flushing comes before reading, so that the entry of the stash is in the log by then. The first
  // call, which stashed nothing, must have left no entry.
  flush_git_operation_log();
  auto logged = read_git_operation_log(std::filesystem::canonical(work_.path()));
  ASSERT_EQ(logged.size(), 1u) << "the stash alone is the user's operation";
  EXPECT_NE(logged[0].command.find("stash push"), std::string::npos) << logged[0].command;
}

}  // namespace
}  // namespace vellumark
