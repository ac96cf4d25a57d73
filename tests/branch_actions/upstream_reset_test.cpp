/*
 * Plans and executes resets of a local branch to its remote-tracking branch, in real git
 * repositories that the fixture provides. A plan records the branch, target, head, ahead count and
 * whether the branch is checked out; execution takes the plan back and refuses once the repository
 * no longer agrees with it. A checked-out branch has its local changes stashed before the reset
 * and brought back after it, while any other branch just has its ref moved, with an undo entry.
 * SetUp leaves feature checked out and one commit ahead of origin/feature, so tests that need it
 * elsewhere switch away first. Hooks and a faulty git program step in between the stages of one
 * execution.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/upstream_reset.h"
#include "branch_fixture.h"
#include "git_command/git_test_support.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;

class UpstreamReset : public testing::BranchActionsTest {
 protected:
  // The base SetUp has to run first, because the steps after it work in the repository it
  // provides. The one commit added here is the local_ahead of 1 that the plans report.
  void SetUp() override {
    BranchActionsTest::SetUp();
    // "feature" gains a local commit; origin/feature stays where it was pushed.
    git_ok(repo(), {"switch", "-q", "feature"});
    commit_file("f.txt", "feature\nlocal\n", "local change");
    git_ok(repo(), {"fetch", "-q", "origin"});
  }
  // Wraps the plan with contract version 1, the version execution accepts. A failed plan is
  // reported without ending the test, and value_or then supplies an empty record instead of
  // reading a value that is not there.
  ReturnedUpstreamResetPlan planned(const std::string& branch, const std::string& upstream) {
    auto plan = plan_branch_upstream_reset_work(repo(), branch, upstream);
    EXPECT_TRUE(plan) << plan.error().text();
    return {1, plan.value_or(BranchUpstreamResetPlanRecord{})};
  }
  std::string status() { return git_ok(repo(), {"status", "--porcelain"}); }
  // Lists subjects only, newest first. An empty string means no stash entry was left behind.
  std::string stashes() { return git_ok(repo(), {"stash", "list", "--format=%s"}); }
  // A post-index-change hook that runs `script` once, the first time `condition` holds.
  void hook(const std::string& condition, const std::string& script) {
    // Git runs post-index-change after it writes the index, which happens during both stashing and
    // resetting, so a condition picks the moment. The marker is touched before the script runs:
    // git commands inside the script could write the index and start the hook again.
    std::filesystem::path hooks = repo() / ".git" / "hooks";
    std::filesystem::create_directories(hooks);
    write_file(hooks / "post-index-change",
               "#!/bin/sh\n[ -e \"" + (work_ / "hook-done").string() + "\" ] && exit 0\n" +
                   condition + " || exit 0\ntouch \"" + (work_ / "hook-done").string() + "\"\n" +
                   script + "\n");
    // Git passes over a hook file that is not executable, so without this the script would not
    // run.
    std::filesystem::permissions(hooks / "post-index-change", std::filesystem::perms::owner_all);
  }
};

TEST_F(UpstreamReset, UpstreamNamesAndOwners) {
  for (const std::string name :
       {"refs/remotes/origin/main", "remotes/origin/main", "origin/main"}) {
    EXPECT_EQ(normalize_upstream_name(name), "origin/main");
  }
  // Only one prefix is taken off: removing "refs/remotes/" leaves "remotes/x", and that is not
  // shortened again to "x".
  EXPECT_EQ(normalize_upstream_name("refs/remotes/remotes/x"), "remotes/x");
  // An empty list passes, having no id that breaks the rule. An id must have exactly 40 or 64
  // hexadecimal digits in either case, so 39 digits or a "g" fail.
  EXPECT_TRUE(all_full_object_ids({}));
  EXPECT_TRUE(all_full_object_ids({std::string(40, 'A'), std::string(64, '0')}));
  EXPECT_FALSE(all_full_object_ids({std::string(39, 'a')}));
  EXPECT_FALSE(all_full_object_ids({std::string(40, 'g')}));
  // "main" names a local branch and starts with no configured remote, so planning already refuses
  // it.
  EXPECT_EQ(plan_branch_upstream_reset_work(repo(), "merged", "main").error().text(),
            "Git failed: choose an upstream from a configured remote");
  // origin/mirror owns origin/mirror/main, the longest configured prefix.
  std::filesystem::path mirror = work_ / "mirror.git";
  git_ok(work_.path(), {"clone", "-q", "--bare", origin().string(), mirror.string()});
  git_ok(repo(), {"remote", "add", "origin/mirror", mirror.string()});
  git_ok(repo(), {"fetch", "-q", "origin/mirror"});
  auto plan = plan_branch_upstream_reset_work(repo(), "merged", "origin/mirror/main");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->upstream, "origin/mirror/main");
  EXPECT_EQ(plan->target, id("origin/mirror/main"));
}

TEST_F(UpstreamReset, ABranchNotCheckedOutMovesWithAnUndoAndItsReflogMessage) {
  // With main checked out, feature is only a ref: no index or working file has to follow it, and
  // the plan says current is false.
  git_ok(repo(), {"switch", "-q", "main"});
  ReturnedUpstreamResetPlan plan = planned("feature", "origin/feature");
  EXPECT_FALSE(plan.plan.current);
  EXPECT_EQ(plan.plan.local_ahead, 1u);
  auto reset = execute_branch_upstream_reset_work(repo(), plan);
  ASSERT_TRUE(reset) << reset.error().text();
  EXPECT_EQ(id("feature"), id("origin/feature"));
  EXPECT_EQ(git_ok(repo(), {"reflog", "-1", "--format=%gs", "refs/heads/feature"}),
            "Vellumark reset to upstream");
  // The undo takes feature back to the head recorded in the plan, which brings the local commit
  // back onto the branch.
  EXPECT_EQ(undo(), "Undid Reset feature to origin/feature.");
  EXPECT_EQ(id("feature"), plan.plan.head);
}

TEST_F(UpstreamReset, TheCheckedOutBranchResetsWithItsChangesBackAndNoUndoEntry) {
  // a.txt carries a staged layer with an unstaged one on top, and new.txt is untracked. Bringing
  // the stash back without its index would merge the two layers and change the status text, and
  // leaving out untracked files would lose new.txt from it.
  write_file(repo() / "a.txt", "one\ntwo\nstaged\n");
  git_ok(repo(), {"add", "a.txt"});
  write_file(repo() / "a.txt", "one\ntwo\nstaged\nunstaged\n");
  write_file(repo() / "new.txt", "untracked\n");
  const std::string changes = status();
  ReturnedUpstreamResetPlan plan = planned("feature", "refs/remotes/origin/feature");
  EXPECT_TRUE(plan.plan.current);
  auto reset = execute_branch_upstream_reset_work(repo(), plan);
  ASSERT_TRUE(reset) << reset.error().text();
  EXPECT_TRUE(reset->stashed);
  EXPECT_EQ(id("feature"), id("origin/feature"));
  EXPECT_EQ(status(), changes);
  EXPECT_EQ(stashes(), "");
  // Unlike the branch that is not checked out, this reset leaves nothing for undo.
  EXPECT_EQ(undo_count(), 0u);
  // At the target already: nothing runs, the changes stay as they are.
  auto again = execute_branch_upstream_reset_work(repo(), planned("feature", "origin/feature"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->output, "Branch is already at the upstream target.");
  EXPECT_FALSE(again->stashed);
  EXPECT_EQ(status(), changes);
}

TEST_F(UpstreamReset, MovesBeforeAndAfterTheAutoStashAreRefused) {
  ReturnedUpstreamResetPlan plan = planned("feature", "origin/feature");
  std::string before = fingerprint();
  // Each pass spoils one field of a fresh copy, so the faults do not add up: the version goes from
  // 1 to 2, the ahead count from 1 to 0, and current from true to false. All three are refused
  // with the same message as a real move.
  for (auto change : std::vector<void (*)(ReturnedUpstreamResetPlan&)>{
           [](ReturnedUpstreamResetPlan& p) { p.contract_version = 2; },
           [](ReturnedUpstreamResetPlan& p) { p.plan.local_ahead = 0; },
           [](ReturnedUpstreamResetPlan& p) { p.plan.current = false; }}) {
    ReturnedUpstreamResetPlan changed = plan;
    change(changed);
    EXPECT_EQ(execute_branch_upstream_reset_work(repo(), changed).error().text(),
              "Git failed: branch, upstream, or checkout changed; review the reset again");
  }
  // Here the plan is intact and the repository moves instead. Putting the ref back to the planned
  // target lets the fingerprint show that none of the refused runs left a trace.
  git_ok(repo(), {"update-ref", "refs/remotes/origin/feature", id("main")});
  EXPECT_EQ(execute_branch_upstream_reset_work(repo(), plan).error().text(),
            "Git failed: branch, upstream, or checkout changed; review the reset again");
  git_ok(repo(), {"update-ref", "refs/remotes/origin/feature", plan.plan.target});
  EXPECT_EQ(fingerprint(), before);
  // The upstream moves while the local changes are being stashed: they come back, nothing moves.
  write_file(repo() / "a.txt", "dirty\n");
  // The condition first holds once the auto-stash is listed, which places the move after the
  // stashing and before the branch is reset. A check made only at the beginning would miss it.
  hook("git stash list | grep -q 'auto-stash'",
       "git update-ref refs/remotes/origin/feature " + id("main"));
  auto refused = execute_branch_upstream_reset_work(repo(), plan);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "Git failed: branch, upstream, or checkout changed; review the reset again");
  EXPECT_EQ(id("feature"), plan.plan.head);
  EXPECT_EQ(status(), " M a.txt");
  EXPECT_EQ(stashes(), "");
}

TEST_F(UpstreamReset, AStashAHookPushesOnTopKeepsTheAutoStash) {
  write_file(repo() / "f.txt", "another change\n");
  // "stash create" makes a stash commit without listing it, and prints nothing when there is no
  // change, which the length check catches. The checkout then puts f.txt back so that only a.txt
  // is dirty later.
  const std::string other = git_ok(repo(), {"stash", "create"});
  git_ok(repo(), {"checkout", "-q", "--", "f.txt"});
  ASSERT_EQ(other.size(), 40u);
  ReturnedUpstreamResetPlan plan = planned("feature", "origin/feature");
  // HEAD equals the target only after the reset, so the hook's entry lands on top before the
  // changes are restored and pushes the auto-stash from stash@{0} to stash@{1}.
  hook("[ \"$(git rev-parse HEAD)\" = \"" + plan.plan.target + "\" ]",
       "git stash store -m hooked " + other);
  write_file(repo() / "a.txt", "dirty\n");
  auto reset = execute_branch_upstream_reset_work(repo(), plan);
  ASSERT_TRUE(reset) << reset.error().text();
  EXPECT_EQ(status(), " M a.txt");
  const std::string listed = git_ok(repo(), {"stash", "list", "--format=%H %s"});
  // The change is back in a.txt, yet both entries stay listed; dropping the top entry would have
  // removed the hook's stash. "%s" prints the subject of the stash commit, so "hooked", which is
  // only the reflog message, does not appear.
  EXPECT_EQ(listed, other + " WIP on feature: " + plan.plan.head.substr(0, 7) + " local change\n" +
                        id("refs/stash@{1}") +
                        " On feature: Vellumark auto-stash before resetting feature to "
                        "origin/feature");
}

TEST_F(UpstreamReset, AStashThatSavedNothingStopsTheReset) {
  // The plan is made with the real git. The faulty program takes over only for the execution.
  ReturnedUpstreamResetPlan plan = planned("feature", "origin/feature");
  write_file(repo() / "a.txt", "dirty\n");
  testing::FaultGit fault(data_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  fault.pretend("stash", 1);
  EXPECT_EQ(execute_branch_upstream_reset_work(repo(), plan).error().text(),
            "Git failed: could not identify the auto-stash; reset was not performed");
  // With no stash to bring back, a reset could lose the dirty file, so both the branch and the
  // change must be where they were.
  EXPECT_EQ(id("feature"), plan.plan.head);
  EXPECT_EQ(status(), " M a.txt");
}

TEST_F(UpstreamReset, ABranchInAnotherWorktreeIsRefused) {
  // Git does not add a worktree for a branch that is checked out already, so feature has to be
  // released first.
  git_ok(repo(), {"switch", "-q", "main"});
  std::filesystem::path linked = work_ / "linked";
  git_ok(repo(), {"worktree", "add", "-q", linked.string(), "feature"});
  // The refusal comes from planning, so there is no plan to execute, and it names the folder that
  // holds the branch.
  EXPECT_EQ(plan_branch_upstream_reset_work(repo(), "feature", "origin/feature").error().text(),
            "Git failed: branch `feature` is checked out in `" + linked.string() +
                "`; change to that worktree before resetting it");
}

}  // namespace
}  // namespace vellumark
