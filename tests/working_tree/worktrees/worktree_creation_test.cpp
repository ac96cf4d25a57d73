/*
 * Tests create_linked_worktree, which checks a request, fetches if a remote is named, adds the
 * worktree, records the source branch of a new branch and opens the result as the current
 * repository. The tests follow that order: values and destinations refused before anything is
 * made, the kinds of checkout that succeed, a fetch or source write that fails, and a fetch
 * cancelled from another thread. They judge the result by git's own view of refs, reflogs,
 * configuration and worktrees, and by the operation log, which must be flushed before it is read.
 */
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_operation_registry.h"
#include "git_command/operation_log.h"
#include "repository/repository_settings.h"
#include "support/temp_dir.h"
#include "working_tree/worktrees/worktree_creation.h"
#include "worktree_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::git_ok;
using testing::names_in;
using testing::write_file;

// Gives each test an existing parent folder for new worktrees and branches that differ in where
// they exist, so that one request can be tried against local, remote and missing branches.
class WorktreeCreationTest : public testing::WorktreeTest {
 protected:
  void SetUp() override {
    WorktreeTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(parent());
    // "topic" exists here and on origin; "remote-only" only on origin.
    git_ok(repo(), {"branch", "topic"});
    // The second refspec makes the branch on origin from the local main, so no local branch of
    // that name comes into being.
    git_ok(repo(), {"push", "-q", "origin", "topic", "main:refs/heads/remote-only"});
  }
  // Fills in the repository and parent that the tests share; a test that needs another parent
  // calls create_linked_worktree itself.
  Result<OpenedRepositoryState> create(const std::string& name, const std::string& branch,
                                       std::optional<std::string> remote = std::nullopt,
                                       std::optional<std::string> new_branch = std::nullopt,
                                       const TrackedRunTiming& timing = {}) {
    return create_linked_worktree(store_,
                                  {repo().string(), parent().string(), name, branch,
                                   std::move(remote), std::move(new_branch)},
                                  timing);
  }
  // Resolves just the parent, because the worktree itself may not exist and canonical fails on a
  // missing path.
  fs::path made(const std::string& name) const { return fs::canonical(parent()) / name; }
  // Git exits with an error for a key that is not set, which becomes nullopt here, apart from a
  // key set to an empty value.
  std::optional<std::string> config(const std::string& key) const {
    testing::ProgramResult run = testing::git_in(repo(), {"config", "--get", key});
    if (run.exit_status != 0) return std::nullopt;
    return run.out.substr(0, run.out.find('\n'));
  }
  // Every ref with its value, every reflog and the branch configuration, as git keeps them.
  std::string refs() const {
    // Uses git_in and not git_ok, because the configuration query at the end exits with an error
    // when no branch key matches, which is a normal state here.
    std::string print =
        testing::git_in(repo(), {"for-each-ref", "--format=%(refname) %(objectname)"}).out;
    // A directory walk has no fixed order; the map sorts the logs by path so that two prints of
    // the same state are equal.
    std::map<std::string, std::string> logs;
    for (const auto& entry : fs::recursive_directory_iterator(repo() / ".git" / "logs")) {
      if (entry.is_regular_file()) logs[entry.path().string()] = testing::read_file(entry.path());
    }
    for (const auto& [path, log] : logs) {
      print += "\n";
      print += path;
      print += "\n";
      print += log;
    }
    return print + testing::git_in(repo(), {"config", "--local", "--get-regexp", "^branch\\."}).out;
  }
  // Git fails on the upstream of a branch that has none, and that failure is what "none" stands
  // for.
  std::string upstream_of(const std::string& branch) const {
    testing::ProgramResult run =
        testing::git_in(repo(), {"rev-parse", "--abbrev-ref", branch + "@{upstream}"});
    return run.exit_status == 0 ? run.out.substr(0, run.out.find('\n')) : "none";
  }
};

TEST_F(WorktreeCreationTest, HostileValuesAreRefusedBeforeAnythingIsCreated) {
  struct Row {
    std::string name;
    std::string branch;
    std::optional<std::string> remote;
    std::optional<std::string> new_branch;
    std::string error;
    bool git_may_run;  // the value needs git to judge; still nothing is created
  };
  // The file a shell would create if the remote value below were taken as git's --upload-pack
  // option and its command run.
  const std::string marker = (work_ / "ran").string();
  // The remote with both a space and a leading dash is reported as an invalid name, so that check
  // comes before the one for the dash. Values of blanks alone count as empty. The names with ".."
  // and "@{-1}" pass these checks and are left for git to refuse.
  const std::vector<Row> rows = {
      {"a", "--detach", std::nullopt, std::nullopt,
       "Git failed: branch `--detach` must not begin with \"-\"", false},
      {"a", "main", std::nullopt, "--orphan",
       "Git failed: new branch `--orphan` must not begin with \"-\"", false},
      {"a", "main", "--upload-pack=touch " + marker, std::nullopt,
       "Git failed: invalid remote name `--upload-pack=touch " + marker + "`", false},
      {"a", "main", "--upload-pack=sh", std::nullopt,
       "Git failed: remote `--upload-pack=sh` must not begin with \"-\"", false},
      {"a", "-b", "origin", std::nullopt, "Git failed: branch `-b` must not begin with \"-\"",
       false},
      {"a", "   ", std::nullopt, std::nullopt, "Git failed: enter a branch name", false},
      {"a", "main", std::nullopt, " \t", "Git failed: enter a branch name", false},
      {"a", "main", " ", std::nullopt, "Git failed: enter a remote name", false},
      {"a", "main", "or igin", std::nullopt, "Git failed: invalid remote name `or igin`", false},
      {"a", "main", std::nullopt, "a..b", "Git failed: fatal: 'a..b' is not a valid branch name",
       true},
      {"a", "main", std::nullopt, "@{-1}", "Git failed: fatal: '@{-1}' is not a valid branch name",
       true},
      {"a", "x..y", "origin", std::nullopt, "Git failed: fatal: 'x..y' is not a valid branch name",
       true},
      {"a", "main", "nowhere", std::nullopt, "Git failed: remote `nowhere` is not configured",
       true},
      // A folder or branch the window would show backwards after the override.
      {"rev\u202Eesre", "main", std::nullopt, std::nullopt,
       "Git failed: the worktree folder name holds the invisible character U+202E; remove it",
       false},
      {"a", "main", std::nullopt, "fix\u2067x",
       "Git failed: the new branch name holds the invisible character U+2067; remove it", false},
  };
  // No fault is set: this git serves to record its runs, which shows whether a value was refused
  // before git was started.
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  const std::vector<std::string> before = listed();
  for (const Row& row : rows) {
    // Has to empty the list of runs too: the last two rows expect none although rows before them
    // did start git.
    git.clear_faults();
    auto created = create(row.name, row.branch, row.remote, row.new_branch);
    EXPECT_EQ(error_text(created), row.error) << row.branch;
    if (!row.git_may_run) {
      EXPECT_EQ(git.runs(), std::vector<std::string>{}) << row.error;
    }
    EXPECT_EQ(names_in(parent()), std::set<std::string>{}) << row.error;
  }
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(listed(), before);
  // A refused new branch must not have been made either; these are the branches there were before.
  EXPECT_EQ(git_ok(repo(), {"branch", "--list", "--format=%(refname:short)"}),
            "feature\nmain\ntopic");
}

TEST_F(WorktreeCreationTest, TheDestinationIsOnePlainNameOutsideEveryGitDirectoryAndNew) {
  const fs::path canonical_parent = fs::canonical(parent());
  write_file(parent() / "file", "x\n");
  fs::create_directories(parent() / "folder");
  // The link's target is missing, so a check that follows links would take the name for free. The
  // row below expects it to count as existing.
  fs::create_symlink(work_ / "nowhere", parent() / "dangling");
  // Spelled with a capital to show that a Git directory is recognised whatever the case of its
  // name.
  fs::create_directories(work_ / "x" / ".Git" / "inner");
  write_file(work_ / "plain-file", "x\n");
  struct Row {
    std::string parent;
    std::string name;
    std::string error;
  };
  const std::string git_dir = fs::canonical(repo() / ".git").string();
  // Names are trimmed before they are judged, as the messages show: " .GiT " is reported as
  // `.GiT`. Destinations inside a Git directory and existing ones are reported by their resolved
  // path, while a parent that is missing or no folder is named as it was given.
  const std::vector<Row> rows = {
      {parent().string(), "  ", "Git failed: enter a destination folder name"},
      {parent().string(), "a/b", "Git failed: invalid destination folder name `a/b`"},
      {parent().string(), "..", "Git failed: invalid destination folder name `..`"},
      {parent().string(), ".", "Git failed: invalid destination folder name `.`"},
      {parent().string(), "/abs", "Git failed: invalid destination folder name `/abs`"},
      {parent().string(), " .GiT ", "Git failed: invalid destination folder name `.GiT`"},
      // Git would make the new branch and then fail on the folder, leaving the branch behind.
      {parent().string(), " @ ", "Git failed: invalid destination folder name `@`"},
      {git_dir, "inside",
       "Git failed: worktree destination is inside a Git directory: " + git_dir + "/inside"},
      {(repo() / ".git" / "worktrees").string(), "inside",
       "Git failed: worktree destination is inside a Git directory: " + git_dir +
           "/worktrees/inside"},
      {(work_ / "x" / ".Git" / "inner").string(), "n",
       "Git failed: worktree destination is inside a Git directory: " +
           fs::canonical(work_ / "x" / ".Git" / "inner").string() + "/n"},
      {parent().string(), "file",
       "Git failed: worktree destination already exists: " + (canonical_parent / "file").string()},
      {parent().string(), "folder",
       "Git failed: worktree destination already exists: " +
           (canonical_parent / "folder").string()},
      {parent().string(), "dangling",
       "Git failed: worktree destination already exists: " +
           (canonical_parent / "dangling").string()},
      {(work_ / "plain-file").string(), "n",
       "Git failed: clone destination parent is not a directory: " +
           (work_ / "plain-file").string()},
      {(work_ / "missing").string(), "n",
       "repository path does not exist: " + (work_ / "missing").string()},
  };
  const std::vector<std::string> before = listed();
  // Each request below asks for the new branch wt/new, so a branch made before the folder was
  // refused would show up here.
  const std::string refs_before = refs();
  const auto administered = names_in(repo() / ".git" / "worktrees");
  for (const Row& row : rows) {
    auto created = create_linked_worktree(
        store_, {repo().string(), row.parent, row.name, "main", std::nullopt, "wt/new"});
    EXPECT_EQ(error_text(created), row.error) << row.parent << " " << row.name;
  }
  EXPECT_EQ(listed(), before);
  EXPECT_EQ(refs(), refs_before);
  // Git keeps a folder in here for each linked worktree, so an attempt given up halfway could
  // leave one behind.
  EXPECT_EQ(names_in(repo() / ".git" / "worktrees"), administered) << "no worktree was begun";
  EXPECT_FALSE(fs::exists(repo() / ".git" / "inside"));
  EXPECT_FALSE(fs::exists(work_ / "nowhere")) << "the link was not followed";

  // A repository whose git directory lies elsewhere.
  const fs::path separate = work_ / "separate";
  // No part of this path is called .git, so the refusal cannot rest on folder names; it needs the
  // git directory this repository really uses.
  const fs::path store_dir = work_ / "store";
  git_ok(work_.path(), {"init", "-q", "--separate-git-dir", store_dir.string(), separate.string()});
  git_ok(separate, {"commit", "-q", "--allow-empty", "-m", "first"});
  auto inside = create_linked_worktree(
      store_, {separate.string(), store_dir.string(), "n", "HEAD", std::nullopt, std::nullopt});
  EXPECT_EQ(error_text(inside), "Git failed: worktree destination is inside a Git directory: " +
                                    (fs::canonical(store_dir) / "n").string());
}

TEST_F(WorktreeCreationTest, TheFiveWaysOfChoosingTheCheckoutAgainstABareRemote) {
  // Origin's topic moves on; the local topic stays behind it.
  const fs::path pusher = work_ / "pusher";
  git_ok(work_.path(), {"clone", "-q", origin().string(), pusher.string()});
  git_ok(pusher, {"config", "user.name", "Pusher"});
  git_ok(pusher, {"config", "user.email", "pusher@example.invalid"});
  git_ok(pusher, {"switch", "-q", "topic"});
  write_file(pusher / "a.txt", "remote topic\n");
  git_ok(pusher, {"commit", "-q", "-am", "remote topic"});
  git_ok(pusher, {"push", "-q", "origin", "topic"});
  // The two topics now point to different commits, so the commit checked out tells which of them
  // was used.
  const std::string local_topic = id(repo(), "topic");
  const std::string remote_topic = id(pusher, "HEAD");
  const std::string main_commit = id(repo(), "main");

  struct Row {
    std::string name;
    std::string branch;
    std::optional<std::string> remote;
    std::optional<std::string> new_branch;
    std::string checked_out;  // the branch of the listing, or "detached"
    std::string commit;
    std::string upstream;
    std::optional<std::string> source;
  };
  // A remote branch with a new name starts at the fetched commit and has no upstream. If a local
  // branch of the same name exists, that one is checked out, at its own older commit; if not, a
  // local branch is made that follows the remote one. A new branch records its source when that is
  // a branch name, but not when it is a commit id, and a commit without a new branch gives a
  // detached checkout.
  const std::vector<Row> rows = {
      {"remote-new", "topic", "origin", " wt/remote ", "refs/heads/wt/remote", remote_topic, "none",
       "topic"},
      {"remote-local", "topic", "origin", std::nullopt, "refs/heads/topic", local_topic, "none",
       std::nullopt},
      {"remote-only", "remote-only", "origin", std::nullopt, "refs/heads/remote-only", main_commit,
       "origin/remote-only", std::nullopt},
      {"local-new", "main", std::nullopt, "wt/local", "refs/heads/wt/local", main_commit, "none",
       "main"},
      {"commit-new", main_commit, std::nullopt, "wt/commit", "refs/heads/wt/commit", main_commit,
       "none", std::nullopt},
      {"commit", main_commit, std::nullopt, std::nullopt, "detached", main_commit, "none",
       std::nullopt},
  };
  for (const Row& row : rows) {
    // The blanks around the name must be gone from the folder: "  remote-new " ends up as
    // remote-new.
    auto created = create("  " + row.name + " ", row.branch, row.remote, row.new_branch);
    ASSERT_TRUE(created) << row.name << ": " << created.error().text();
    const fs::path destination = made(row.name);
    EXPECT_EQ(created->current_repository.path, destination.string()) << row.name;
    // Fatal, as front() on the next line needs an entry.
    ASSERT_FALSE(created->recent_repositories.empty());
    EXPECT_EQ(created->recent_repositories.front().path, destination.string()) << row.name;
    const std::vector<std::string> worktrees = listed();
    // A listing entry is the path, a blank and the full ref or "detached", so one comparison
    // covers both the place and the checkout.
    EXPECT_NE(
        std::find(worktrees.begin(), worktrees.end(), destination.string() + " " + row.checked_out),
        worktrees.end())
        << row.name;
    EXPECT_EQ(id(destination, "HEAD"), row.commit) << row.name;
    if (row.checked_out != "detached") {
      // Drops "refs/heads/", which is 11 characters long: "refs/heads/wt/remote" becomes
      // "wt/remote", the form that the configuration keys use.
      const std::string branch = row.checked_out.substr(11);
      EXPECT_EQ(upstream_of(branch), row.upstream) << row.name;
      EXPECT_EQ(config("branch." + branch + ".vellumark-source"), row.source) << row.name;
    }
  }
  // The new commit was pushed from another clone, so this repository can know it only through a
  // fetch of its own.
  EXPECT_EQ(id(repo(), "refs/remotes/origin/topic"), remote_topic) << "fetched";
  RepositorySettings settings = load_repository_settings(store_).value();
  // The last row created "commit", and each creation makes its worktree the active repository.
  EXPECT_EQ(settings.active_repository, made("commit").string());

  // The add, the fetch and the source write are the user's operations in the log.
  flush_git_operation_log();
  std::vector<std::string> commands;
  for (const GitOperationLogEntry& entry : read_git_operation_log(repo())) {
    commands.push_back(entry.command);
  }
  // The three entries checked below come from the first row, remote-new: the fetch, the add and
  // the source write, in that order. Later rows add more, hence a lower bound; it is fatal because
  // the entries are read by index.
  ASSERT_GE(commands.size(), 3u);
  EXPECT_NE(commands[0].find("fetch"), std::string::npos) << commands[0];
  // With --no-track the new branch gets no upstream although it starts from a remote branch, which
  // matches the "none" of its row.
  EXPECT_NE(commands[1].find("worktree add --no-track -b wt/remote --"), std::string::npos)
      << commands[1];
  EXPECT_NE(commands[2].find("config branch.wt/remote.vellumark-source topic"), std::string::npos)
      << commands[2];
}

TEST_F(WorktreeCreationTest, AFailedFetchLeavesNoWorktreeAndAFailedSourceWriteSaysSo) {
  const std::vector<std::string> before = listed();
  // Origin has no such branch, so the fetch fails, and the add that would follow it must not run.
  auto missing = create("missing", "missing", "origin", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("couldn't find remote ref refs/heads/missing"),
            std::string::npos)
      << missing.error().text();
  EXPECT_FALSE(fs::exists(made("missing")));
  EXPECT_EQ(listed(), before);

  // Git cannot lock the configuration: a folder stands where its lock file goes.
  fs::create_directories(repo() / ".git" / "config.lock");
  // The add itself gets through, since the lock stands in the way of writing the configuration,
  // not of reading it. The source write that comes after it is what fails.
  auto unrecorded = create("kept", "main", std::nullopt, "wt/kept");
  fs::remove(repo() / ".git" / "config.lock");
  ASSERT_FALSE(unrecorded);
  // Compares just the beginning, as the rest is git's own wording of the lock error.
  EXPECT_TRUE(unrecorded.error().text().starts_with(
      "Git failed: the worktree was created at " + made("kept").string() +
      ", but its source branch could not be recorded: "))
      << unrecorded.error().text();
  // The worktree is kept and not rolled back: the error reports a missing record, not a failed
  // creation.
  EXPECT_TRUE(fs::exists(made("kept") / "a.txt"));
  EXPECT_EQ(config("branch.wt/kept.vellumark-source"), std::nullopt);
}

TEST_F(WorktreeCreationTest, TheFetchIsTrackedAndCancellingItLeavesNoWorktree) {
  // A remote helper that never answers stands for a remote that hangs.
  const fs::path helper = home_ / "bin" / "git-remote-hang";
  fs::create_directories(helper.parent_path());
  // With exec the shell turns into the sleep, so no child process is left to outlive it. Thirty
  // seconds is longer than the wait of 20 below, so an end within that wait comes from the
  // cancelling and not from the helper giving up.
  write_file(helper, "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(helper, fs::perms::owner_all);
  // Puts the helper's folder in front and keeps the old value, as git and sleep must still be
  // found.
  testing::ScopedEnvironment path("PATH", (home_ / "bin").string() + ":" + std::getenv("PATH"));
  // For an address of the form hang::nowhere, git looks for a program named git-remote-hang.
  git_ok(repo(), {"remote", "add", "hang", "hang::nowhere"});

  // The creation blocks in the fetch, so it runs on a thread of its own while this one cancels it.
  auto creation =
      std::async(std::launch::async, [&] { return create("hung", "main", "hang", std::nullopt); });
  EXPECT_TRUE(testing::cancel_when_pending(repo()));
  // Fatal if the wait runs out, because get() below would then block until the creation ends by
  // itself.
  ASSERT_EQ(creation.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto result = creation.get();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find(kGitOperationCancelled), std::string::npos)
      << result.error().text();
  EXPECT_FALSE(fs::exists(made("hung")));
  flush_git_operation_log();
  auto entries = read_git_operation_log(repo());
  // One entry means that the fetch was logged and no add followed it. It counts as completed
  // though not succeeded, and as an action of the user, not an automatic one.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_FALSE(entries[0].succeeded);
  EXPECT_FALSE(entries[0].automatic);
}

}  // namespace
}  // namespace vellumark
