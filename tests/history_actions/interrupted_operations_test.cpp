// A cherry-pick of several commits and a rebase killed with -9 mid-sequence, at the three
// places a kill leaves different traces: just after a step's commit (before git moved its
// records on), before a step wrote anything, and after a step wrote one of its two files but
// not the index. The kill comes from inside git's own run, so it lands at the same place every
// time: a post-commit hook, or the smudge filter of one file of the fifth step.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/cherry_pick_selection.h"
#include "history_actions/recovery_execution.h"
#include "history_actions/recovery_plan.h"
#include "rebase_fixture.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

using contract::OperationRecoveryAction;
using testing::git_ok;
using testing::write_file;
using testing::write_script;

constexpr int kSteps = 8;
constexpr int kKilledStep = 5;

enum class Kill { AfterCommit, BeforeAnyWrite, AfterOneFile };

struct Case {
  std::string name;
  bool rebase;  // else a cherry-pick of the selection
  Kill kill;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

std::string step_name(int step) { return "c" + std::to_string(step); }

class InterruptedOperations : public testing::RebaseTest,
                              public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    RebaseTest::SetUp();
    if (HasFatalFailure()) return;
    // "steps" has eight commits "side" lacks, on the commit "side" starts from; the fifth adds
    // two files.
    git_ok(repo(), {"switch", "-q", "-c", "steps", "side~3"});
    for (int step = 1; step <= kSteps; ++step) {
      write_file(repo() / (step_name(step) + ".txt"), step_name(step) + "\n");
      if (step == kKilledStep) write_file(repo() / (step_name(step) + "z.txt"), "second file\n");
      git_ok(repo(), {"add", "--all"});
      git_ok(repo(), {"commit", "-q", "-m", step_name(step)});
    }
    const std::string killer = (work_ / "kill-git").string();
    write_script(killer,
                 "# the git this runs under, killed as a crash would end it\n"
                 "p=$PPID\n"
                 "while [ \"$(cat /proc/$p/comm)\" != git ]; do p=$(awk '{print $4}' "
                 "/proc/$p/stat); done\n"
                 "kill -9 $p\n");
    if (GetParam().rebase) {
      git_ok(repo(), {"switch", "-q", "steps"});
    } else {
      git_ok(repo(), {"switch", "-q", "side"});
    }
    arm(killer);
    side_ = id("side");
    before_ = tree_state();
  }

  // The kill of the case, set up once the repository is built.
  void arm(const std::string& killer) {
    const std::filesystem::path counter = work_ / "commits";
    const std::filesystem::path armed = work_ / "armed";
    switch (GetParam().kill) {
      case Kill::AfterCommit:
        write_script(repo() / ".git" / "hooks" / "post-commit",
                     "n=$(cat '" + counter.string() + "' 2>/dev/null || echo 0); n=$((n+1))\n" +
                         "echo $n > '" + counter.string() + "'\n" + "[ $n -eq " +
                         std::to_string(kKilledStep) + " ] && " + killer + "\nexit 0\n");
        return;
      case Kill::BeforeAnyWrite:
      case Kill::AfterOneFile: {
        // git writes the step's files in path order, then the index.
        const std::string file =
            step_name(kKilledStep) + (GetParam().kill == Kill::AfterOneFile ? "z.txt" : ".txt");
        write_file(repo() / ".git" / "info" / "attributes", file + " filter=crash\n");
        write_script(work_ / "crash-filter", "if [ -e '" + armed.string() + "' ]; then rm '" +
                                                 armed.string() + "'; " + killer +
                                                 "; fi\nexec cat\n");
        git_ok(repo(), {"config", "filter.crash.smudge", (work_ / "crash-filter").string()});
        write_file(armed, "");
        return;
      }
    }
  }

  // What abort must put back: every reference, HEAD, the index's entries and every file of
  // the working tree.
  std::string tree_state() {
    return git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)"}) + "\nHEAD " +
           git_ok(repo(), {"rev-parse", "--symbolic-full-name", "HEAD"}) + " " + id("HEAD") +
           "\nindex " + git_ok(repo(), {"ls-files", "--stage"}) + working_tree_files();
  }

  // The action of the case, killed at its fifth step (what it answers then is not looked at).
  void run_killed() {
    if (GetParam().rebase) {
      (void)rebase_onto("side");
      return;
    }
    std::vector<std::string> commits;
    for (int step = 1; step <= kSteps; ++step) {
      commits.push_back(id("steps~" + std::to_string(kSteps - step)));
    }
    auto planned = plan_cherry_pick_selection_work(repo(), commits);
    ASSERT_TRUE(planned) << planned.error().text();
    (void)execute_cherry_pick_selection_work(repo(), commits, planned->head);
  }

  RepositoryState state() const {
    return GetParam().rebase ? RepositoryState::Rebase : RepositoryState::CherryPick;
  }
  std::string operation() const { return GetParam().rebase ? "rebase" : "cherry-pick"; }

  OperationRecoveryPlan plan() {
    auto plan = plan_operation_recovery_work(repo());
    EXPECT_TRUE(plan) << plan.error().text();
    return plan ? *plan : OperationRecoveryPlan{};
  }
  Result<RepositoryActionResult> recover(OperationRecoveryAction action) {
    return execute_operation_recovery_work(repo(), state(), action, false);
  }
  std::string refusal_of(OperationRecoveryAction action) {
    return HistoryActionsTest::error_of(recover(action));
  }

  // The subjects of the commits the action put on "side", oldest first.
  std::string applied() {
    return git_ok(repo(), {"log", "--reverse", "--format=%s", side_ + "..HEAD"});
  }

  std::string side_;
  std::string before_;
};

TEST_P(InterruptedOperations, TheRecoveryPlanSeesTheOperationAndAbortPutsEverythingBack) {
  ASSERT_NO_FATAL_FAILURE(run_killed());
  auto snapshot = inspect_repository_retrying(repo());
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_EQ(snapshot->repository_state, state());

  OperationRecoveryPlan killed = plan();
  EXPECT_EQ(killed.state, state());
  const std::filesystem::path index_lock = repo() / ".git" / "index.lock";
  if (GetParam().kill == Kill::AfterCommit) {
    // git recorded the fifth step: nothing stands in the way of either action.
    EXPECT_TRUE(killed.held_lock_files.empty());
    EXPECT_FALSE(killed.interrupted_step);
    EXPECT_TRUE(killed.can_continue);
    EXPECT_TRUE(killed.can_abort);
  } else {
    // Killed in the middle of the step: the index's lock is left, and every action waits.
    EXPECT_EQ(killed.held_lock_files, std::vector<std::string>{index_lock.string()});
    EXPECT_FALSE(killed.can_continue || killed.can_skip || killed.can_abort);
    std::string unchanged = fingerprint();
    EXPECT_EQ(refusal_of(OperationRecoveryAction::Abort),
              "Git failed: another Git process holds " + index_lock.string() +
                  "; if none is running, remove it and try again");
    EXPECT_EQ(fingerprint(), unchanged);
    std::filesystem::remove(index_lock);

    OperationRecoveryPlan unlocked = plan();
    ASSERT_TRUE(unlocked.interrupted_step);
    EXPECT_EQ(unlocked.interrupted_step->subject, step_name(kKilledStep));
    EXPECT_FALSE(unlocked.can_continue);
    unchanged = fingerprint();
    EXPECT_EQ(refusal_of(OperationRecoveryAction::Continue),
              "Git failed: git stopped before recording pick " +
                  unlocked.interrupted_step->short_id +
                  " (c5); continuing would leave that "
                  "commit out: abort the " +
                  operation() + " and start it again");
    EXPECT_EQ(fingerprint(), unchanged);

    if (GetParam().kill == Kill::AfterOneFile) {
      EXPECT_EQ(unlocked.leftover_paths, std::vector<std::string>{"c5.txt"});
      EXPECT_FALSE(unlocked.can_abort);
      EXPECT_EQ(refusal_of(OperationRecoveryAction::Abort),
                "Git failed: abort cannot restore the files the interrupted step left: c5.txt; "
                "discard them first");
      EXPECT_EQ(fingerprint(), unchanged);
      std::filesystem::remove(repo() / "c5.txt");
    } else {
      EXPECT_TRUE(unlocked.leftover_paths.empty());
    }
    EXPECT_TRUE(plan().can_abort);
  }

  auto aborted = recover(OperationRecoveryAction::Abort);
  ASSERT_TRUE(aborted) << aborted.error().text();
  EXPECT_EQ(aborted->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(tree_state(), before_);
}

// Killed once the fifth step's commit was made, continue goes on from the sixth.
using ContinuedOperations = InterruptedOperations;

TEST_P(ContinuedOperations, ContinueAfterARecordedStepAppliesEveryCommitOnce) {
  ASSERT_NO_FATAL_FAILURE(run_killed());
  std::filesystem::remove(repo() / ".git" / "hooks" / "post-commit");
  auto continued = recover(OperationRecoveryAction::Continue);
  ASSERT_TRUE(continued) << continued.error().text();
  EXPECT_EQ(continued->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(applied(), "c1\nc2\nc3\nc4\nc5\nc6\nc7\nc8");
}

INSTANTIATE_TEST_SUITE_P(
    Kills, InterruptedOperations,
    ::testing::Values(Case{"CherryPickAfterACommit", false, Kill::AfterCommit},
                      Case{"CherryPickBeforeAnyWrite", false, Kill::BeforeAnyWrite},
                      Case{"CherryPickAfterOneFile", false, Kill::AfterOneFile},
                      Case{"RebaseAfterACommit", true, Kill::AfterCommit},
                      Case{"RebaseBeforeAnyWrite", true, Kill::BeforeAnyWrite},
                      Case{"RebaseAfterOneFile", true, Kill::AfterOneFile}),
    case_name);

INSTANTIATE_TEST_SUITE_P(Kills, ContinuedOperations,
                         ::testing::Values(Case{"CherryPick", false, Kill::AfterCommit},
                                           Case{"Rebase", true, Kill::AfterCommit}),
                         case_name);

}  // namespace
}  // namespace vellumark
