/*
 * Runs branch and commit checkouts against a real repository and checks both what they do and what
 * they refuse. A plan reports how a local branch relates to its remote and which commits both
 * sides point at; the caller passes those tips back when executing, and a mismatch is refused.
 * Local changes are stashed around the switch and restored after a branch checkout, but stay
 * stashed after a detached one. Refusals are checked by comparing repository fingerprints taken
 * before and after, so direct git calls between the two must cancel out.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/branch_checkout.h"
#include "branch_fixture.h"
#include "git_command/git_test_support.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;

class BranchCheckout : public testing::BranchActionsTest {
 protected:
  void SetUp() override {
    // The base creates the repository and its origin, so it must run before branches are added and
    // pushed.
    BranchActionsTest::SetUp();
    // "behind" is two commits behind origin/behind; "diverged" has one commit on each side.
    git_ok(repo(), {"branch", "behind", "main~2"});
    // The branch starts at main's second commit and gains one local commit below. Its remote gets
    // main's third commit instead, which gives one commit on each side.
    git_ok(repo(), {"branch", "diverged", "main~1"});
    git_ok(repo(), {"push", "-q", "origin", "main:behind", "main:diverged"});
    git_ok(repo(), {"switch", "-q", "diverged"});
    commit_file("d.txt", "local\n", "local only");
    git_ok(repo(), {"switch", "-q", "main"});
    git_ok(repo(), {"fetch", "-q", "origin"});
  }
  std::filesystem::path linked() const { return work_ / "linked"; }
  std::string status() { return git_ok(repo(), {"status", "--porcelain"}); }
  std::string stashes() { return git_ok(repo(), {"stash", "list", "--format=%s"}); }
  // Hands back the tips the plan saw, as a user does who confirms what was shown.
  ExpectedCheckoutTips tips(const BranchCheckoutPlan& plan) {
    return {plan.local_target, plan.remote_target};
  }
};

TEST_F(BranchCheckout, ThePlanTellsHowTheBranchRelatesToItsRemote) {
  struct Row {
    std::string branch;
    std::optional<std::string> remote;
    BranchCheckoutRelationship relationship;
    std::uint64_t local_ahead;
    std::uint64_t remote_ahead;
  };
  // Only the remote-tracking ref of feature is left, which makes it the remote-only row.
  git_ok(repo(), {"branch", "-D", "feature"});
  const std::vector<Row> rows = {
      {"merged", std::nullopt, BranchCheckoutRelationship::LocalOnly, 0, 0},
      {"feature", "origin", BranchCheckoutRelationship::RemoteOnly, 0, 0},
      {"main", "origin", BranchCheckoutRelationship::UpToDate, 0, 0},
      {"behind", "origin", BranchCheckoutRelationship::FastForward, 0, 2},
      {"diverged", "origin", BranchCheckoutRelationship::Diverged, 1, 1},
  };
  for (const Row& row : rows) {
    auto plan = plan_branch_checkout_work(repo(), row.branch, row.remote);
    ASSERT_TRUE(plan) << row.branch << ": " << plan.error().text();
    EXPECT_EQ(plan->relationship, row.relationship) << row.branch;
    EXPECT_EQ(plan->local_ahead, row.local_ahead) << row.branch;
    EXPECT_EQ(plan->remote_ahead, row.remote_ahead) << row.branch;
    // None of these branches is checked out in another worktree; main is, but only in the one the
    // plan runs from.
    EXPECT_FALSE(plan->checked_out_worktree);
  }
  // This creates a tracking ref without a configured remote, so the error shows that the ref alone
  // is not enough.
  git_ok(repo(), {"update-ref", "refs/remotes/gone/main", id("main")});
  EXPECT_EQ(plan_branch_checkout_work(repo(), "main", "gone").error().text(),
            "Git failed: remote `gone` is not configured");
  // The fixture never pushes merged, so origin is configured but has no such branch.
  EXPECT_EQ(plan_branch_checkout_work(repo(), "merged", "origin").error().text(),
            "Git failed: remote branch `origin/merged` does not exist");
}

TEST_F(BranchCheckout, TheModeMustFitTheRelationshipAndTheTipsTheUserSaw) {
  auto behind = plan_branch_checkout_work(repo(), "behind", "origin").value();
  std::string before = fingerprint();
  // The tips are current here, but a plain checkout does not fit a branch that is two commits
  // behind its remote, so the mode alone causes the refusal.
  EXPECT_EQ(execute_branch_checkout_work(repo(), "behind", "origin", BranchCheckoutMode::Checkout,
                                         tips(behind))
                .error()
                .text(),
            "Git failed: branch state changed; review the checkout action again");
  // The remote moved after the plan: the same relationship, but commits the user never saw.
  auto diverged = plan_branch_checkout_work(repo(), "diverged", "origin").value();
  // With the remote at feature, the local side is still one commit ahead and the remote side is
  // now two ahead instead of one. The branch remains diverged, so only the recorded tips can
  // reveal the move.
  git_ok(repo(), {"update-ref", "refs/remotes/origin/diverged", id("feature")});
  EXPECT_EQ(execute_branch_checkout_work(repo(), "diverged", "origin",
                                         BranchCheckoutMode::ResetToRemote, tips(diverged))
                .error()
                .text(),
            "Git failed: branch state changed; review the checkout action again");
  // Putting the ref back lets the fingerprint match again, and makes the recorded tips valid for
  // the reset at the end of this test.
  git_ok(repo(), {"update-ref", "refs/remotes/origin/diverged", *diverged.remote_target});
  EXPECT_EQ(fingerprint(), before);
  auto forwarded = execute_branch_checkout_work(repo(), "behind", "origin",
                                                BranchCheckoutMode::FastForward, tips(behind));
  ASSERT_TRUE(forwarded) << forwarded.error().text();
  EXPECT_EQ(id("behind"), id("origin/behind"));
  EXPECT_EQ(head(), "refs/heads/behind");
  // The output must not contain a blank line.
  EXPECT_EQ(forwarded->output.find("\n\n"), std::string::npos) << forwarded->output;
  // Fast-forward is accepted when up to date and still runs the merge.
  git_ok(repo(), {"switch", "-q", "main"});
  auto main = plan_branch_checkout_work(repo(), "main", "origin").value();
  ASSERT_TRUE(execute_branch_checkout_work(repo(), "main", "origin",
                                           BranchCheckoutMode::FastForward, tips(main)));
  // Nothing moves when main is up to date, so the log is what proves that the merge ran.
  EXPECT_NE(logged_commands().back().find("merge --ff-only"), std::string::npos);
  // The reset discards the local-only commit: the branch ends exactly at its remote instead of
  // combining both sides.
  auto reset = execute_branch_checkout_work(repo(), "diverged", "origin",
                                            BranchCheckoutMode::ResetToRemote, tips(diverged));
  ASSERT_TRUE(reset) << reset.error().text();
  EXPECT_EQ(id("diverged"), id("origin/diverged"));
}

TEST_F(BranchCheckout, TrackingFetchesTheBranchAndNeedsARemote) {
  // Tracking creates the local branch, so the existing one has to go first; origin still has it.
  git_ok(repo(), {"branch", "-D", "feature"});
  EXPECT_EQ(execute_branch_checkout_work(repo(), "feature", std::nullopt,
                                         BranchCheckoutMode::TrackRemote, {})
                .error()
                .text(),
            "Git failed: tracking checkout requires a remote");
  auto tracked = execute_branch_checkout_work(repo(), "feature", "origin",
                                              BranchCheckoutMode::TrackRemote, {});
  ASSERT_TRUE(tracked) << tracked.error().text();
  EXPECT_EQ(head(), "refs/heads/feature");
  // The new branch must also have its upstream configured, not merely start at the same commit.
  EXPECT_EQ(git_ok(repo(), {"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/feature");
  // An existing local branch is fetched, then refused as changed.
  EXPECT_EQ(
      execute_branch_checkout_work(repo(), "main", "origin", BranchCheckoutMode::TrackRemote, {})
          .error()
          .text(),
      "Git failed: branch state changed; review the checkout action again");
}

TEST_F(BranchCheckout, ABranchInAnotherWorktreeIsRefusedBeforeAnyStash) {
  git_ok(repo(), {"worktree", "add", "-q", linked().string(), "merged"});
  auto plan = plan_branch_checkout_work(repo(), "merged", std::nullopt).value();
  ASSERT_TRUE(plan.checked_out_worktree);
  EXPECT_EQ(plan.checked_out_worktree->path, linked().string());
  EXPECT_FALSE(plan_branch_checkout_work(linked(), "merged", std::nullopt)->checked_out_worktree)
      << "the current worktree never counts";
  // A dirty file gives the checkout something to stash. The fingerprint includes the stash list,
  // so a stash made before the refusal would show.
  write_file(repo() / "a.txt", "dirty\n");
  std::string before = fingerprint();
  EXPECT_EQ(execute_branch_checkout_work(repo(), "merged", std::nullopt,
                                         BranchCheckoutMode::Checkout, tips(plan))
                .error()
                .text(),
            "Git failed: branch `merged` is already checked out in `" + linked().string() + "`");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(BranchCheckout, LocalChangesComeBackWithTheirStagingAndTheStashListUnchanged) {
  // An older stash is already listed, so the checkout has to pop its own entry and leave this one
  // in place.
  write_file(repo() / "older.txt", "older\n");
  git_ok(repo(), {"stash", "push", "-q", "--include-untracked", "-m", "older"});
  write_file(repo() / "a.txt", "one\ntwo\nstaged\n");
  git_ok(repo(), {"add", "a.txt"});
  // a.txt now has one staged line and one unstaged line on top of it. A pop that did not restore
  // the index would merge both into unstaged changes and alter the status.
  write_file(repo() / "a.txt", "one\ntwo\nstaged\nunstaged\n");
  write_file(repo() / "new.txt", "untracked\n");
  const std::string changes = status();
  // The merged branch has the same a.txt as main and lacks only b.txt, so the changes apply there
  // without a conflict.
  auto plan = plan_branch_checkout_work(repo(), "merged", std::nullopt).value();
  auto done = execute_branch_checkout_work(repo(), "merged", std::nullopt,
                                           BranchCheckoutMode::Checkout, tips(plan));
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(done->stashed);
  EXPECT_EQ(head(), "refs/heads/merged");
  EXPECT_EQ(status(), changes);
  EXPECT_EQ(stashes(), "On main: older");
  // A clean tree stashes nothing.
  git_ok(repo(), {"stash", "push", "-q", "--include-untracked", "-m", "set aside"});
  ASSERT_EQ(status(), "");
  // Empty tips are accepted for a plain checkout.
  auto clean =
      execute_branch_checkout_work(repo(), "main", std::nullopt, BranchCheckoutMode::Checkout, {});
  ASSERT_TRUE(clean);
  EXPECT_FALSE(clean->stashed);
}

TEST_F(BranchCheckout, ASwitchOrPopFailingAfterTheStashNamesIt) {
  testing::FaultGit fault(data_ / "fault-git");
  // The variable points the checkout at a git program that fails on request, and is set only for
  // the scope of this test.
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  for (const std::string failing : {"switch", "stash"}) {
    write_file(repo() / "b.txt", "dirty " + failing + "\n");
    fault.clear_faults();
    // The stash's second run is the pop.
    fault.fail(failing, failing == "stash" ? 2 : 1);
    // In the first round the switch itself fails and HEAD stays on main. In the second the switch
    // succeeds and the pop fails, so HEAD is already on merged.
    auto failed = execute_branch_checkout_work(repo(), "merged", std::nullopt,
                                               BranchCheckoutMode::Checkout, {});
    ASSERT_FALSE(failed) << failing;
    // The error has to name the stash by its full commit id, which stays valid when later stashes
    // shift the list positions.
    const std::string stash = id("refs/stash");
    EXPECT_NE(failed.error().text().find("local changes remain in auto-stash " + stash),
              std::string::npos)
        << failed.error().text();
    // The newest stash is listed first, so the first line is the one just made.
    EXPECT_EQ(stashes().substr(0, stashes().find('\n')),
              "On main: Vellumark auto-stash before checking out merged");
    // The stash holds a change to b.txt, which merged does not have, so it is popped on main.
    // Discarding the change then gives the next round a clean start.
    git_ok(repo(), {"switch", "-q", "main"});
    git_ok(repo(), {"stash", "pop", "-q"});
    git_ok(repo(), {"checkout", "-q", "--", "b.txt"});
  }
}

TEST_F(BranchCheckout, ADetachedCheckoutLeavesItsStashListed) {
  // An annotated tag has an object id of its own; the detached HEAD must report the commit behind
  // it.
  git_ok(repo(), {"tag", "-a", "-m", "annotated", "v1", "merged"});
  write_file(repo() / "b.txt", "dirty\n");
  auto detached = execute_commit_checkout_work(repo(), "v1");
  ASSERT_TRUE(detached) << detached.error().text();
  EXPECT_TRUE(detached->stashed);
  EXPECT_EQ(std::get<DetachedHead>(detached->repository.head).commit, id("merged"));
  EXPECT_EQ(stashes(),
            "On main: Vellumark auto-stash before detached checkout " + id("merged").substr(0, 7));
  // The dirty b.txt is not restored after the switch, so the tree is clean and the change exists
  // only in the stash.
  EXPECT_EQ(status(), "");
}

TEST_F(BranchCheckout, ABranchNamedLikeAnOptionRunsNothing) {
  // The ref is written directly because git branch refuses a name that starts with a dash.
  git_ok(repo(), {"update-ref", "refs/heads/--exec=pwd", id("main")});
  std::string before = fingerprint();
  EXPECT_FALSE(plan_branch_checkout_work(repo(), "--exec=pwd", std::nullopt));
  EXPECT_FALSE(execute_branch_checkout_work(repo(), "--exec=pwd", std::nullopt,
                                            BranchCheckoutMode::Checkout, {}));
  EXPECT_EQ(fingerprint(), before);
  // A commit is a revision: git resolves the ref and detaches there, running nothing.
  auto detached = execute_commit_checkout_work(repo(), "--exec=pwd");
  ASSERT_TRUE(detached) << detached.error().text();
  EXPECT_EQ(std::get<DetachedHead>(detached->repository.head).commit, id("main"));
  // Had pwd been run, its output would contain the path of the repository.
  EXPECT_EQ(detached->output.find(repo().string()), std::string::npos) << detached->output;
}

}  // namespace
}  // namespace vellumark
