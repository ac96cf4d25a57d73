/*
 * Runs compute_pull_plan and execute_pull_work on real repositories: a clone, its origin and a
 * second clone that pushes new commits. A test plans, sometimes changes something, then executes
 * with the head, upstream name and upstream commit the plan saw, and compares snapshots of refs,
 * status, diffs and stashes. A successful pull must bring the local changes and the stash list
 * back as they were; in the tests that share the fixture, a refused or failed one must leave the
 * whole snapshot equal. The last test walks a table of repository states that stop a pull.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/pull.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::RemoteFixture;
using testing::write_file;

// Everything a refused or completed pull must leave as the user had it, besides the branch.
struct LocalState {
  // Takes in refs/stash and the remote-tracking refs too, and changes when a pull succeeds; the
  // test for that case compares the other four fields one by one.
  std::string refs;
  // Porcelain v1 carries no ahead or behind counts here, so a moved branch alone does not change
  // it.
  std::string status;
  std::string staged;
  std::string unstaged;
  std::string stashes;
  bool operator==(const LocalState&) const = default;
};

LocalState local_state(const fs::path& worktree) {
  return {git_ok(worktree, {"for-each-ref", "--format=%(refname) %(objectname)"}),
          git_ok(worktree, {"status", "--porcelain=v1", "--untracked-files=all"}),
          git_ok(worktree, {"diff", "--cached", "--no-ext-diff"}),
          git_ok(worktree, {"diff", "--no-ext-diff"}),
          git_ok(worktree, {"stash", "list", "--format=%H %gs"})};
}

class Pull : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so without this
    // check the git commands below would run on a half-made setup.
    if (HasFatalFailure()) return;
    // A second tracked file, so local changes can sit beside what the pull brings.
    write_file(fixture_.pusher() / "notes.txt", "notes\n");
    git_ok(fixture_.pusher(), {"add", "notes.txt"});
    git_ok(fixture_.pusher(), {"commit", "-q", "-m", "notes"});
    git_ok(fixture_.pusher(), {"push", "-q", "origin", "HEAD:main"});
    git_ok(repo(), {"pull", "-q", "--ff-only"});
    // An older stash of the user's, which no pull may touch.
    write_file(repo() / "notes.txt", "mine\n");
    // Stashing puts notes.txt back as committed, so the tree is clean again when a test begins.
    git_ok(repo(), {"stash", "push", "-q", "-m", "the user's own"});
  }
  fs::path repo() const { return fixture_.repo(); }
  std::string key() const { return normalize_repository_key(repo()); }

  // Staged, partly staged and untracked changes, none of them in file.txt.
  void make_local_changes() {
    write_file(repo() / "staged.txt", "staged\n");
    write_file(repo() / "notes.txt", "notes staged\n");
    git_ok(repo(), {"add", "staged.txt", "notes.txt"});
    // Edited again after the add, so the staged and working copies differ; a restore that folded
    // the two into one would show up in the diffs.
    write_file(repo() / "notes.txt", "notes staged and then edited\n");
    fs::create_directories(repo() / "dir");
    write_file(repo() / "dir" / "untracked.txt", "untracked\n");
  }
  void fetch_origin() { git_ok(repo(), {"fetch", "-q", "origin"}); }
  ExpectedPull expected_from(const PullPlan& plan) const {
    return {plan.head, plan.upstream, plan.upstream_target};
  }

  // Built from work_, an inherited member, which therefore exists before this one is initialised;
  // both are ready before SetUp runs.
  RemoteFixture fixture_{work_.path()};
};

TEST_F(Pull, PlansTheBranchBehindItsUpstreamWithItsChangedPaths) {
  fixture_.advance_origin({"main"});
  fetch_origin();
  make_local_changes();
  auto plan = compute_pull_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->branch, "main");
  EXPECT_EQ(plan->remote, "origin");
  EXPECT_EQ(plan->remote_branch, "main");
  EXPECT_EQ(plan->upstream, "origin/main");
  EXPECT_EQ(plan->head, fixture_.commit_of(repo(), "main"));
  EXPECT_EQ(plan->upstream_target, fixture_.commit_of(repo(), "origin/main"));
  EXPECT_EQ(plan->local_ahead, 0u);
  EXPECT_EQ(plan->remote_ahead, 1u);
  // Tracked paths come first and untracked ones after, which is why dir/untracked.txt is last
  // although it sorts first by name; the file itself is listed, not just its directory.
  EXPECT_EQ(plan->dirty_paths,
            (std::vector<std::string>{"notes.txt", "staged.txt", "dir/untracked.txt"}));
}

TEST_F(Pull, LocalChangesComeBackStagedAsBeforeAndOnlyTheNewStashIsDropped) {
  fixture_.advance_origin({"main"});
  fetch_origin();
  make_local_changes();
  LocalState before = local_state(repo());
  auto plan = compute_pull_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  testing::CountedRemoteTagRefreshes refreshes;
  // Fills the cache while the counter is watching: this refresh and the one after the pull make 2.
  // Had the pull left the cache valid, the second lookup would leave the count at 1.
  remote_tags_cache_lookup(repo());
  std::size_t entries = UndoJournal::process().undo_count(key());

  auto pulled = execute_pull_work(repo(), expected_from(*plan));
  ASSERT_TRUE(pulled) << pulled.error().text();
  EXPECT_EQ(fixture_.commit_of(repo(), "main"), fixture_.commit_of(repo(), "origin/main"));
  EXPECT_EQ(testing::read_file(repo() / "file.txt"), "remote main 1\n");
  LocalState after = local_state(repo());
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.staged, before.staged);
  EXPECT_EQ(after.unstaged, before.unstaged);
  EXPECT_EQ(after.stashes, before.stashes) << "the user's stash stays, the pull's is gone";
  // git stash drop prints this word, so the reported output reaches past the pull command to the
  // clean-up after it.
  EXPECT_NE(pulled->output.find("Dropped"), std::string::npos) << pulled->output;
  EXPECT_EQ(UndoJournal::process().undo_count(key()), entries + 1);
  remote_tags_cache_lookup(repo());
  EXPECT_EQ(refreshes.count(), 2) << "a pull makes the remote tag listing stale";

  const std::string kStashPush =
      "git stash push --include-untracked -m 'Vellumark auto-stash before fast-forwarding main'";
  std::vector<std::string> commands;
  for (const GitOperationLogEntry& entry : read_git_operation_log(pulled->repository.path)) {
    // Cuts off the marker and what follows it. For a command without the marker, find gives npos
    // and substr keeps the whole text.
    commands.push_back(entry.command.substr(0, entry.command.find(" --end-of-options")));
  }
  // The order matters: changes are put away before the pull, and the stash is dropped only after
  // it has been applied. --index is what brings the staged version of notes.txt back as staged;
  // without it git restores that edit to the working tree only.
  EXPECT_EQ(commands, (std::vector<std::string>{
                          "git ls-remote --heads -- origin refs/heads/main",
                          kStashPush,
                          "git pull --progress --ff-only --no-rebase",
                          "git stash apply --index",
                          "git stash drop",
                      }));
}

TEST_F(Pull, ACleanTreeRunsNoStashCommand) {
  fixture_.advance_origin({"main"});
  fetch_origin();
  auto plan = compute_pull_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  auto pulled = execute_pull_work(repo(), expected_from(*plan));
  ASSERT_TRUE(pulled) << pulled.error().text();
  // SetUp's own stash went through git_ok, which writes nothing to this log, so only the commands
  // of the pull are searched.
  for (const GitOperationLogEntry& entry : read_git_operation_log(pulled->repository.path)) {
    EXPECT_EQ(entry.command.find("stash"), std::string::npos) << entry.command;
  }
}

TEST_F(Pull, AFailedPullBringsTheChangesBackAndKeepsNoStash) {
  fixture_.advance_origin({"main"});
  fetch_origin();
  make_local_changes();
  LocalState before = local_state(repo());
  auto plan = compute_pull_plan(repo());
  ASSERT_TRUE(plan) << plan.error().text();
  std::size_t entries = UndoJournal::process().undo_count(key());
  // The remote refuses to answer: git's own failure ends the pull.
  testing::write_script(work_ / "refusing-upload-pack", "echo 'remote says no' >&2\nexit 1\n");
  git_ok(repo(), {"config", "remote.origin.uploadpack", (work_ / "refusing-upload-pack").string()});

  auto pulled = execute_pull_work(repo(), expected_from(*plan));
  ASSERT_FALSE(pulled);
  EXPECT_TRUE(pulled.error().text().starts_with("Git failed: ")) << pulled.error().text();
  EXPECT_EQ(local_state(repo()), before) << "branch, changes and stash list as they were";
  EXPECT_EQ(UndoJournal::process().undo_count(key()), entries);
}

// The rows aim in turn at the three facts handed over in ExpectedPull: the head commit, the commit
// of the upstream and the upstream's name.
TEST_F(Pull, AnExecuteRechecksWhatThePlanSaw) {
  struct Row {
    std::string what;
    std::function<void()> change;
  };
  const std::vector<Row> rows = {
      {"a local commit",
       [&] {
         git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "local"});
       }},
      {"a fetch that moved the upstream",
       [&] {
         fixture_.advance_origin({"main"});
         fetch_origin();
       }},
      {"an upstream switched",
       [&] {
         git_ok(repo(), {"branch", "-q", "-u", "backup/main"});
       }},
  };
  for (const Row& row : rows) {
    // Puts the clone one commit behind again, so there is something to pull and the refusal comes
    // from the recheck alone.
    fixture_.advance_origin({"main"});
    fetch_origin();
    make_local_changes();
    auto plan = compute_pull_plan(repo());
    ASSERT_TRUE(plan) << plan.error().text();
    row.change();
    // Taken after the change, which can itself move refs, so the comparison shows only what the
    // execute did. The first row's commit also takes in the staged files.
    LocalState before = local_state(repo());
    std::string remote = fixture_.commit_of(fixture_.origin(), "main");
    auto pulled = execute_pull_work(repo(), expected_from(*plan));
    ASSERT_FALSE(pulled) << row.what;
    EXPECT_EQ(pulled.error().text(),
              "Git failed: branch state changed; review the pull action again")
        << row.what;
    EXPECT_EQ(local_state(repo()), before) << row.what;
    EXPECT_EQ(fixture_.commit_of(fixture_.origin(), "main"), remote) << row.what;
    // Back to a clean tree on origin/main for the next row.
    git_ok(repo(), {"branch", "-q", "-u", "origin/main"});
    git_ok(repo(), {"reset", "-q", "--hard", "origin/main"});
    // A hard reset leaves untracked files where they are, so dir has to be removed separately; -d
    // lets clean remove directories.
    git_ok(repo(), {"clean", "-qfd"});
  }
}

TEST(PullRefusals, NameWhatStandsInTheWay) {
  struct Row {
    std::string what;
    std::function<void(RemoteFixture&)> arrange;
    // Expected from compute_pull_plan when counts is empty, and otherwise from execute_pull_work,
    // because those states still give a plan.
    std::string message;
    // The plan's counts, when there is a plan.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> counts;
  };
  auto local_commit = [](RemoteFixture& f) {
    git_ok(f.repo(), {"commit", "-q", "--allow-empty", "-m", "local"});
  };
  const std::vector<Row> rows = {
      {"up to date", [](RemoteFixture&) {}, "the current branch is already up to date",
       std::pair{0u, 0u}},
      {"remote-tracking ref gone",
       [](RemoteFixture& f) {
         // The upstream stays configured while its ref is missing, so a plan is still made; with
         // remote_ahead at 0 the execute then finds nothing to pull.
         git_ok(f.repo(), {"update-ref", "-d", "refs/remotes/origin/main"});
       },
       "the current branch is already up to date", std::pair{1u, 0u}},
      {"diverged",
       [&](RemoteFixture& f) {
         f.advance_origin({"main"});
         git_ok(f.repo(), {"fetch", "-q", "origin"});
         local_commit(f);
       },
       "pull requires a fast-forward; push or reconcile local commits first", std::pair{1u, 1u}},
      {"no upstream",
       [](RemoteFixture& f) {
         git_ok(f.repo(), {"branch", "--unset-upstream"});
       },
       "the current branch has no remote upstream configured", std::nullopt},
      {"a local upstream",
       [](RemoteFixture& f) {
         // behind names a local branch, so git records the upstream's remote as "." instead of a
         // remote's name.
         git_ok(f.repo(), {"branch", "-q", "-u", "behind"});
       },
       "the current branch has an unsupported upstream configuration", std::nullopt},
      {"detached",
       [](RemoteFixture& f) {
         git_ok(f.repo(), {"switch", "-q", "--detach"});
       },
       "detached HEAD does not have a branch to sync", std::nullopt},
      {"unborn",
       [](RemoteFixture& f) {
         git_ok(f.repo(), {"switch", "-q", "--orphan", "new"});
       },
       "the current branch has no commits to sync", std::nullopt},
      {"merging",
       [](RemoteFixture& f) {
         // The existence of MERGE_HEAD is how git knows that a merge is under way, so no real
         // merge has to be started.
         git_ok(f.repo(), {"update-ref", "MERGE_HEAD", "diverged"});
       },
       "finish or abort the current Git operation before syncing", std::nullopt},
  };
  testing::WithoutGitVariables no_git_variables;
  for (const Row& row : rows) {
    testing::IsolatedRemoteFixture isolated;
    RemoteFixture& fixture = isolated.fixture;
    row.arrange(fixture);
    auto plan = compute_pull_plan(fixture.repo());
    if (!row.counts) {
      ASSERT_FALSE(plan) << row.what;
      EXPECT_EQ(plan.error().text(), "Git failed: " + row.message) << row.what;
      continue;
    }
    ASSERT_TRUE(plan) << row.what << ": " << plan.error().text();
    EXPECT_EQ(std::pair(plan->local_ahead, plan->remote_ahead), *row.counts) << row.what;
    std::string head = fixture.commit_of(fixture.repo(), "HEAD");
    auto pulled =
        execute_pull_work(fixture.repo(), {plan->head, plan->upstream, plan->upstream_target});
    ASSERT_FALSE(pulled) << row.what;
    EXPECT_EQ(pulled.error().text(), "Git failed: " + row.message) << row.what;
    EXPECT_EQ(fixture.commit_of(fixture.repo(), "HEAD"), head) << row.what;
  }
}

}  // namespace
}  // namespace vellumark
