/*
 * Drives push planning and execution on a real clone and its origin, then looks, as each case
 * needs, at the commit on the remote, the push commands in the log and the number of undo entries.
 * A table test takes several shapes of branch and upstream through plan, arguments and a normal
 * execute. The tests after it share one fixture and cover leases, the recheck of the plan's facts,
 * a refusing hook, pushes of a branch by name, and cancelling from another thread. A push that
 * goes through adds one undo entry, while one that is refused, fails or is cancelled must add
 * none.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_operation_registry.h"
#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/push.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::git_ok;
using testing::RemoteFixture;
using Strings = std::vector<std::string>;

// The journal is one object for the whole process, so tests compare this count before and after
// instead of expecting a fixed number.
std::size_t undo_entries(const fs::path& repository) {
  return UndoJournal::process().undo_count(normalize_repository_key(repository));
}

// Keeps the log's order and includes pushes that failed, so a refusal before git ran shows as an
// empty list and a rejection by git as an entry.
Strings push_commands(const fs::path& repository) {
  Strings commands;
  for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repository))) {
    if (entry.command.starts_with("git push")) commands.push_back(entry.command);
  }
  return commands;
}

// The plan of every shape a branch can be in against its upstream, the push it would run, and
// what a normal execute answers.
class PushPlanTable : public testing::IsolatedGitLogTest {};

// A row stops where its refusal is expected: at the plan if refusal is set, at the execute if
// normal_refusal is set. Otherwise it goes on to check the remote and the undo entry.
TEST_F(PushPlanTable, EachShapeGivesItsPlanArgumentsAndRefusal) {
  struct Row {
    std::string what;
    std::function<void(RemoteFixture&)> arrange;
    // The plan's refusal, or the plan's facts.
    std::string refusal;
    // The defaults from here on let a row refused at the plan give just its first three values.
    std::optional<std::string> upstream = std::nullopt;
    std::string remote_branch = {};
    std::uint64_t local_ahead = 0;
    std::uint64_t remote_ahead = 0;
    // False when the plan has no commit for the upstream, either because no upstream is set or
    // because its tracking ref is gone.
    bool has_target = true;
    // In these rows true only for "behind", the one where the remote has a commit the branch
    // lacks.
    bool lease_offered = false;
    Strings normal_arguments = {};
    // A normal execute's refusal; empty when it pushes.
    std::string normal_refusal = {};
  };
  // A branch started from a local one gets no upstream by default in git, which is the state the
  // first three rows need.
  auto topic = [](RemoteFixture& f) { git_ok(f.repo(), {"switch", "-q", "-c", "topic"}); };
  const std::vector<Row> rows = {
      {"no upstream, one remote",
       [&](RemoteFixture& f) {
         // The fixture has origin and backup; with backup gone a single remote is left, so the
         // plan can pick it without being told.
         git_ok(f.repo(), {"remote", "remove", "backup"});
         topic(f);
       },
       "", std::nullopt, "topic", 1, 0, false, false,
       Strings{"push", "--progress", "-u", "--end-of-options", "origin", "HEAD:topic"}, ""},
      {"no upstream, two remotes", topic, "set an upstream before pushing with multiple remotes"},
      {"no upstream, no remote",
       [&](RemoteFixture& f) {
         git_ok(f.repo(), {"remote", "remove", "backup"});
         git_ok(f.repo(), {"remote", "remove", "origin"});
         topic(f);
       },
       "set an upstream or add a remote before pushing"},
      {"upstream ref gone",
       [](RemoteFixture& f) {
         git_ok(f.repo(), {"switch", "-q", "gone"});
         // Only the tracking ref goes; the branch keeps its configured upstream, so the push still
         // names origin and gone and has no -u.
         git_ok(f.repo(), {"update-ref", "-d", "refs/remotes/origin/gone"});
       },
       "", "origin/gone", "gone", 1, 0, false, false,
       Strings{"push", "--progress", "--end-of-options", "origin", "HEAD:gone"}, ""},
      {"behind",
       [](RemoteFixture& f) {
         f.advance_origin({"main"});
         git_ok(f.repo(), {"fetch", "-q", "origin"});
       },
       "", "origin/main", "main", 0, 1, true, true,
       Strings{"push", "--progress", "--end-of-options", "origin", "HEAD:main"},
       "the remote branch has commits that are not local; pull first or force push with lease"},
      {"equal", [](RemoteFixture&) {}, "", "origin/main", "main", 0, 0, true, false,
       Strings{"push", "--progress", "--end-of-options", "origin", "HEAD:main"},
       "the current branch has no commits to push"},
      {"ahead",
       [](RemoteFixture& f) {
         git_ok(f.repo(), {"commit", "-q", "--allow-empty", "-m", "local"});
       },
       "", "origin/main", "main", 1, 0, true, false,
       Strings{"push", "--progress", "--end-of-options", "origin", "HEAD:main"}, ""},
      {"a local upstream",
       [](RemoteFixture& f) {
         git_ok(f.repo(), {"branch", "-q", "-u", "behind"});
       },
       "the current branch has an unsupported upstream configuration"},
  };
  for (const Row& row : rows) {
    testing::TempDir work;
    RemoteFixture fixture(work.path());
    row.arrange(fixture);
    auto plan = compute_push_plan(fixture.repo());
    if (!row.refusal.empty()) {
      ASSERT_FALSE(plan) << row.what;
      EXPECT_EQ(plan.error().text(), "Git failed: " + row.refusal) << row.what;
      continue;
    }
    ASSERT_TRUE(plan) << row.what << ": " << plan.error().text();
    EXPECT_EQ(plan->upstream, row.upstream) << row.what;
    EXPECT_EQ(plan->remote_branch, row.remote_branch) << row.what;
    EXPECT_EQ(plan->will_set_upstream, !row.upstream) << row.what;
    EXPECT_EQ(plan->local_ahead, row.local_ahead) << row.what;
    EXPECT_EQ(plan->remote_ahead, row.remote_ahead) << row.what;
    EXPECT_EQ(plan->upstream_target.has_value(), row.has_target) << row.what;
    EXPECT_EQ(plan->force_with_lease_available, row.lease_offered) << row.what;
    EXPECT_EQ(push_plan_arguments(*plan, PushMode::Normal), row.normal_arguments) << row.what;

    std::size_t entries = undo_entries(fixture.repo());
    auto pushed = execute_push_work(
        fixture.repo(), {plan->head, plan->upstream, plan->upstream_target}, PushMode::Normal);
    if (!row.normal_refusal.empty()) {
      ASSERT_FALSE(pushed) << row.what;
      EXPECT_EQ(pushed.error().text(), "Git failed: " + row.normal_refusal) << row.what;
      EXPECT_TRUE(push_commands(fixture.repo()).empty()) << row.what << ": refused before git ran";
      EXPECT_EQ(undo_entries(fixture.repo()), entries) << row.what;
      continue;
    }
    ASSERT_TRUE(pushed) << row.what << ": " << pushed.error().text();
    EXPECT_EQ(fixture.commit_of(fixture.origin(), "refs/heads/" + row.remote_branch), plan->head)
        << row.what;
    EXPECT_EQ(undo_entries(fixture.repo()), entries + 1) << row.what << ": the irreversible entry";
    if (!row.upstream) {
      EXPECT_EQ(git_ok(fixture.repo(), {"rev-parse", "--abbrev-ref", "topic@{upstream}"}),
                "origin/topic");
    }
  }
}

class Push : public testing::IsolatedGitLogTest {
 protected:
  fs::path repo() const { return fixture_.repo(); }
  fs::path origin() const { return fixture_.origin(); }
  std::string remote_main() { return fixture_.commit_of(origin(), "main"); }
  // The current branch rewritten: one commit of its own on top of main's parent... here a
  // sibling of the commit origin gained, so only a forced push can publish it.
  void diverge_from_origin() {
    fixture_.advance_origin({"main"});
    // Moves origin/main to the new commit and leaves main alone, so the plan leases on what origin
    // now has. Unfetched, the lease would name the older commit and git would reject it.
    git_ok(repo(), {"fetch", "-q", "origin"});
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "rewritten"});
  }
  ExpectedPush expected_from(const PushPlan& plan) const {
    return {plan.head, plan.upstream, plan.upstream_target};
  }

  RemoteFixture fixture_{work_.path()};
};

TEST_F(Push, ALeaseOnThePlannedCommitReplacesTheRemoteBranch) {
  diverge_from_origin();
  auto plan = compute_push_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_TRUE(plan->force_with_lease_available);
  auto pushed = execute_push_work(repo(), expected_from(*plan), PushMode::ForceWithLease);
  ASSERT_TRUE(pushed) << pushed.error().text();
  EXPECT_EQ(remote_main(), plan->head);
  // The lease spells out the planned commit. Git then compares origin with that value and not with
  // whatever the tracking ref holds when the push runs.
  EXPECT_EQ(push_commands(repo()),
            (Strings{"git push --progress --force-with-lease=refs/heads/main:" +
                     *plan->upstream_target + " --end-of-options origin HEAD:main"}));
}

TEST_F(Push, ALeaseWhoseRemoteMovedAfterThePlanIsRejectedByGit) {
  diverge_from_origin();
  auto plan = compute_push_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  // A second clone pushes; this repository has not fetched it.
  fixture_.advance_origin({"main"});
  std::string moved = remote_main();
  std::size_t entries = undo_entries(repo());
  // Nothing local changed since the plan, so the recheck passes and the refusal has to come from
  // git comparing the lease with the remote.
  auto pushed = execute_push_work(repo(), expected_from(*plan), PushMode::ForceWithLease);
  ASSERT_FALSE(pushed);
  EXPECT_NE(pushed.error().text().find("stale info"), std::string::npos) << pushed.error().text();
  EXPECT_EQ(remote_main(), moved);
  EXPECT_EQ(undo_entries(repo()), entries);
}

TEST_F(Push, AnExecuteRechecksWhatThePlanSaw) {
  struct Row {
    std::string what;
    std::function<void()> change;
  };
  const std::vector<Row> rows = {
      {"a local commit",
       [&] {
         git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "another"});
       }},
      {"a fetch that moved the upstream",
       [&] {
         fixture_.advance_origin({"main"});
         git_ok(repo(), {"fetch", "-q", "origin"});
       }},
  };
  for (const Row& row : rows) {
    // Makes main one commit ahead, so the plan has something to push and the refusal cannot be the
    // one for having no commits.
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "to push"});
    auto plan = compute_push_plan(repo());
    ASSERT_TRUE(plan) << plan.error().text();
    row.change();
    std::string refs = git_ok(repo(), {"for-each-ref"});
    std::string remote = remote_main();
    for (PushMode mode : {PushMode::Normal, PushMode::ForceWithLease}) {
      auto pushed = execute_push_work(repo(), expected_from(*plan), mode);
      ASSERT_FALSE(pushed) << row.what;
      EXPECT_EQ(pushed.error().text(),
                "Git failed: branch state changed; review the push action again")
          << row.what;
    }
    EXPECT_EQ(git_ok(repo(), {"for-each-ref"}), refs) << row.what;
    EXPECT_EQ(remote_main(), remote) << row.what;
    git_ok(repo(), {"reset", "-q", "--hard", "origin/main"});
  }
  EXPECT_TRUE(push_commands(repo()).empty());
}

TEST_F(Push, AnUpstreamNotFetchedAllowsNoLease) {
  git_ok(repo(), {"switch", "-q", "gone"});
  git_ok(repo(), {"update-ref", "-d", "refs/remotes/origin/gone"});
  auto plan = compute_push_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  // The plan succeeds but holds no upstream commit, so there is no value to lease on. The execute
  // checks this itself and does not count on the caller having respected
  // force_with_lease_available.
  auto pushed = execute_push_work(repo(), expected_from(*plan), PushMode::ForceWithLease);
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error().text(),
            "Git failed: force-with-lease requires a fetched remote branch target");
}

TEST_F(Push, ARefusingPrePushHookKeepsItsTextAndAppendsNothing) {
  git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "to push"});
  // Git runs pre-push before it sends anything, and a non-zero exit stops the push, so the remote
  // must stay as it was.
  testing::write_script(repo() / ".git" / "hooks" / "pre-push",
                        "echo 'pre-push: tests must pass first' >&2\nexit 1\n");
  auto plan = compute_push_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  std::string remote = remote_main();
  std::size_t entries = undo_entries(repo());
  auto pushed = execute_push_work(repo(), expected_from(*plan), PushMode::Normal);
  ASSERT_FALSE(pushed);
  EXPECT_TRUE(pushed.error().text().starts_with("Git failed: ")) << pushed.error().text();
  EXPECT_NE(pushed.error().text().find("pre-push: tests must pass first"), std::string::npos)
      << pushed.error().text();
  EXPECT_EQ(remote_main(), remote);
  EXPECT_EQ(undo_entries(repo()), entries);
}

TEST_F(Push, NamedBranchesArePushedPlainlyOrWithALease) {
  std::size_t entries = undo_entries(repo());
  // "diverged" has a commit of its own on top of what origin has.
  auto plain = push_branch_work(repo(), "diverged", " origin ");
  ASSERT_TRUE(plain) << plain.error().text();
  // The clone stays on main throughout: the branch is pushed by its full ref name, without being
  // switched to.
  EXPECT_EQ(fixture_.commit_of(origin(), "diverged"), fixture_.commit_of(repo(), "diverged"));
  EXPECT_EQ(git_ok(repo(), {"config", "--get", "branch.diverged.merge"}), "refs/heads/diverged")
      << "the upstream configuration is not touched";

  // Rewrite it and force it over what was pushed, leased on the fetched commit.
  git_ok(repo(), {"fetch", "-q", "origin"});
  // Same tree, but its parent is the parent of the pushed commit, so the two are siblings and no
  // fast-forward leads from one to the other. It is made before the ref moves, while diverged~1
  // still counts from the pushed commit.
  std::string rewritten =
      git_ok(repo(), {"commit-tree", "-p", "diverged~1", "-m", "rewritten", "diverged^{tree}"});
  git_ok(repo(), {"update-ref", "refs/heads/diverged", rewritten});
  auto refused = push_branch_work(repo(), "diverged", "origin");
  ASSERT_FALSE(refused) << "a plain push never forces";
  auto forced = force_push_branch_with_lease_work(repo(), "diverged", "origin");
  ASSERT_TRUE(forced) << forced.error().text();
  EXPECT_EQ(fixture_.commit_of(origin(), "diverged"), rewritten);
  // The plain push and the forced one each add an entry; the refused one between them adds none.
  EXPECT_EQ(undo_entries(repo()), entries + 2);
  Strings commands = push_commands(repo());
  // The refused push did reach git, so it is logged as the middle entry and the forced one is at
  // index 2.
  ASSERT_EQ(commands.size(), 3u);
  // The remote was given as " origin " and appears here without the spaces.
  EXPECT_EQ(commands[0],
            "git push --progress --end-of-options origin refs/heads/diverged:refs/heads/diverged");
  EXPECT_TRUE(
      commands[2].starts_with("git push --progress --force-with-lease=refs/heads/diverged:"))
      << commands[2];
}

TEST_F(Push, NamedBranchRefusalsComeBeforeGitPushes) {
  // Made only locally, so no refs/remotes/origin/unfetched exists and a lease has no commit to
  // compare with.
  git_ok(repo(), {"branch", "--", "unfetched"});
  struct Row {
    std::string branch;
    std::string remote;
    std::string message;
  };
  const std::vector<Row> rows = {
      // A valid reference name, but it would read as an option.
      {"--force", "origin", "invalid branch name `--force`"},
      {"-d", "origin", "invalid branch name `-d`"},
      {"a..b", "origin", "invalid branch name `a..b`"},
      {"main", "--mirror", "invalid remote name `--mirror`"},
      {"main", " ", "remote name is required"},
      {"main", "nowhere", "remote `nowhere` is not configured"},
      {"absent", "origin", "local branch `absent` does not exist"},
  };
  for (const Row& row : rows) {
    auto plain = push_branch_work(repo(), row.branch, row.remote);
    ASSERT_FALSE(plain) << row.branch;
    EXPECT_EQ(plain.error().text(), "Git failed: " + row.message);
    // Both functions must give the same message, so a bad name is reported alike whether or not
    // the push is forced.
    auto forced = force_push_branch_with_lease_work(repo(), row.branch, row.remote);
    ASSERT_FALSE(forced) << row.branch;
    EXPECT_EQ(forced.error().text(), "Git failed: " + row.message);
  }
  auto unfetched = force_push_branch_with_lease_work(repo(), "unfetched", "origin");
  ASSERT_FALSE(unfetched);
  EXPECT_EQ(unfetched.error().text(),
            "Git failed: cannot force push `unfetched` with lease because origin/unfetched has "
            "not been fetched");
  EXPECT_TRUE(push_commands(repo()).empty());
}

TEST_F(Push, ACancelledPushLeavesTheRemoteAndTheJournalAlone) {
  // A receive-pack that answers nothing for half a minute stands for a remote that hangs.
  testing::write_script(work_ / "receive-pack",
                        "touch " + testing::quoted(work_ / "started") + "\nexec sleep 30\n");
  // Git starts this program on the origin side of a push, so fetches and local reads are not
  // affected.
  git_ok(repo(), {"config", "remote.origin.receivepack", (work_ / "receive-pack").string()});
  git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "to push"});
  auto plan = compute_push_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  std::string remote = remote_main();
  std::size_t entries = undo_entries(repo());
  fs::path key = fs::canonical(repo());
  // The call blocks until git ends, so it runs on its own thread. The future is declared after
  // plan because its destructor waits for the task, which reads plan by reference.
  auto push = std::async(std::launch::async, [&] {
    return execute_push_work(repo(), expected_from(*plan), PushMode::Normal);
  });
  bool cancelled = false;
  for (auto give_up = std::chrono::steady_clock::now() + 20s;
       !cancelled && std::chrono::steady_clock::now() < give_up;) {
    std::optional<GitOperationLogEntry> pending;
    for (const GitOperationLogEntry& entry : read_git_operation_log(key)) {
      if (!entry.completed) pending = entry;
    }
    // Both signs are needed. An unfinished entry alone could be a command that runs before the
    // push, while the started file shows that receive-pack is already hanging.
    if (pending && fs::exists(work_ / "started")) {
      cancelled = cancel_registered_git_operation(key, pending->id);
    } else {
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_TRUE(cancelled);
  // The script sleeps for 30 seconds. If the cancel comes within 10 seconds of its start, waiting
  // it out would take longer than this limit, so a push that is ready in time was ended early.
  ASSERT_EQ(push.wait_for(20s), std::future_status::ready);
  auto pushed = push.get();
  ASSERT_FALSE(pushed);
  EXPECT_TRUE(pushed.error().payload().starts_with("Git operation cancelled."))
      << pushed.error().text();
  EXPECT_EQ(remote_main(), remote);
  EXPECT_EQ(undo_entries(repo()), entries);
}

}  // namespace
}  // namespace vellumark
