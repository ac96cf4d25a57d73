#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "errors/credential_guidance.h"
#include "git_command/git_operation_registry.h"
#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "remote_actions/fetch_all_remotes.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_actions/tracking_branches.h"
#include "remote_fixture.h"
#include "support/silent_server.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::git_ok;
using testing::RemoteFixture;
using testing::TempDir;

std::vector<std::string> logged_commands(const fs::path& repository) {
  std::vector<std::string> commands;
  for (const GitOperationLogEntry& entry : read_git_operation_log(repository)) {
    commands.push_back(entry.command);
  }
  return commands;
}

std::optional<GitOperationLogEntry> pending_entry(const fs::path& repository) {
  for (const GitOperationLogEntry& entry : read_git_operation_log(repository)) {
    if (!entry.completed) return entry;
  }
  return std::nullopt;
}

bool has_ref(const fs::path& repository, const std::string& ref) {
  return testing::git_in(repository, {"rev-parse", "--verify", "--quiet", ref}).exit_status == 0;
}

class FetchAllRemotes : public testing::IsolatedGitLogTest {
 protected:
  fs::path repo() const { return fixture_.repo(); }

  // The fetches of one test share the caches, as those of one window do.
  Result<RemoteActionResult> fetch_all(const fs::path& path, const FetchRequest& request,
                                       const TrackedRunTiming& timing = {}) {
    return fetch_all_remotes_work(CallContext(path, caches_), request, timing);
  }

  RemoteFixture fixture_{work_.path()};
  std::shared_ptr<RepositoryCaches> caches_ = std::make_shared<RepositoryCaches>();
};

// The same moves whichever road answers the reads: libgit2, or git runs side by side.
class FetchAllRemotesOnEachRoad : public FetchAllRemotes,
                                  public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Roads, FetchAllRemotesOnEachRoad, ::testing::Values("libgit2", "cli"));

TEST_P(FetchAllRemotesOnEachRoad, MovesOnlyTheBranchesThatFellBehind) {
  testing::ScopedEnvironment backend("VELLUMARK_READ_BACKEND", GetParam());
  fixture_.advance_origin({"main", "behind", "diverged", "in_worktree"});
  // A tag of the same name makes git's short name of the branch "heads/behind".
  git_ok(repo(), {"tag", "behind", "behind"});
  std::string diverged = fixture_.commit_of(repo(), "diverged");
  std::string in_worktree = fixture_.commit_of(repo(), "in_worktree");

  auto result = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->output.ends_with("\nFast-forwarded local branches: behind, main\n"))
      << result->output;
  EXPECT_EQ(fixture_.commit_of(repo(), "refs/heads/behind"),
            fixture_.commit_of(repo(), "origin/behind"));
  EXPECT_EQ(fixture_.commit_of(repo(), "main"), fixture_.commit_of(repo(), "origin/main"));
  EXPECT_EQ(testing::read_file(repo() / "file.txt"), "remote main 1\n") << "merged in the checkout";
  EXPECT_EQ(fixture_.commit_of(repo(), "diverged"), diverged) << "never merged";
  EXPECT_EQ(fixture_.commit_of(repo(), "in_worktree"), in_worktree)
      << "checked out in another worktree";
  EXPECT_EQ(result->repository.path, fs::canonical(repo()).string());
  EXPECT_EQ(result->repository.remotes.size(), 2u);

  std::string behind_before = git_ok(repo(), {"rev-parse", "refs/heads/behind@{1}"});
  std::vector<std::string> commands = logged_commands(result->repository.path);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0], "git fetch --progress --all --prune");
  EXPECT_EQ(commands[1], "git update-ref --stdin");
  EXPECT_NE(behind_before, fixture_.commit_of(repo(), "refs/heads/behind"));
  EXPECT_EQ(commands[2], "git merge --ff-only refs/remotes/origin/main");
  for (const GitOperationLogEntry& entry : read_git_operation_log(result->repository.path)) {
    EXPECT_FALSE(entry.automatic) << entry.command;
    EXPECT_TRUE(entry.completed && entry.succeeded) << entry.command;
  }

  // Nothing new: the fetch output alone.
  auto again = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->output.find("Fast-forwarded"), std::string::npos) << again->output;
}

TEST_F(FetchAllRemotes, LocalChangesKeepTheCheckoutWhereItIs) {
  fixture_.advance_origin({"main", "behind"});
  std::string main = fixture_.commit_of(repo(), "main");
  testing::write_file(repo() / "file.txt", "edited\n");
  auto result = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->output.ends_with("\nFast-forwarded local branches: behind\n"))
      << result->output;
  EXPECT_EQ(fixture_.commit_of(repo(), "main"), main);
  EXPECT_EQ(testing::read_file(repo() / "file.txt"), "edited\n");
}

// A fetch named by a folder inside the checkout finds the branches' positions before it as a
// fetch named by the top does, and moves the same branches.
TEST_F(FetchAllRemotes, AFolderInsideTheCheckoutFetchesAsItsTopDoes) {
  fixture_.advance_origin({"behind"});
  fs::create_directories(repo() / "inner" / "deeper");
  auto result = fetch_all(repo() / "inner" / "deeper", {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->output.ends_with("\nFast-forwarded local branches: behind\n"))
      << result->output;
  EXPECT_EQ(result->repository.path, fs::canonical(repo()).string());
  EXPECT_EQ(fixture_.commit_of(repo(), "behind"), fixture_.commit_of(repo(), "origin/behind"));
}

TEST_F(FetchAllRemotes, ABranchTheUserMovedBackStaysBack) {
  fixture_.advance_origin({"behind"});
  ASSERT_TRUE(fetch_all(repo(), {false, true, FetchTagMode::Normal}));
  // The user undoes the fast-forward; the upstream is still ahead.
  git_ok(repo(), {"update-ref", "refs/heads/behind", "behind~1"});
  auto result = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->output.find("Fast-forwarded"), std::string::npos) << result->output;
  EXPECT_NE(fixture_.commit_of(repo(), "behind"), fixture_.commit_of(repo(), "origin/behind"));
}

TEST_F(FetchAllRemotes, ABranchLeftBehindByAnEarlierFetchFollowsLater) {
  fixture_.advance_origin({"behind"});
  // A plain fetch moves only the remote-tracking branch.
  git_ok(repo(), {"fetch", "-q", "origin"});
  auto result = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->output.ends_with("Fast-forwarded local branches: behind\n"))
      << result->output;
  EXPECT_EQ(fixture_.commit_of(repo(), "behind"), fixture_.commit_of(repo(), "origin/behind"));
}

TEST_F(FetchAllRemotes, AnAutomaticRunLogsEveryStepAsAutomatic) {
  fixture_.advance_origin({"main", "behind"});
  auto result = fetch_all(repo(), {true, false, FetchTagMode::All});
  ASSERT_TRUE(result) << result.error().text();
  auto entries = read_git_operation_log(result->repository.path);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].command, "git fetch --progress --all --upload-pack=git-upload-pack --tags");
  for (const GitOperationLogEntry& entry : entries) {
    EXPECT_TRUE(entry.automatic) << entry.command;
    EXPECT_TRUE(entry.completed && entry.succeeded) << entry.command;
  }
}

// "--all" fetches each remote in a git of its own and hands it no "--upload-pack", so once a
// remote names an upload-pack of its own, an automatic fetch asks each remote by name, with
// git's own upload-pack, in the remotes' order and without those "--all" passes over; one
// remote that fails stops none of the others, as with "--all".
TEST_F(FetchAllRemotes, AnAutomaticFetchAsksEachRemoteByNameOnceOneNamesItsOwnUploadPack) {
  const fs::path marker = work_ / "upload-pack-ran";
  testing::write_script(work_ / "upload-pack",
                        "touch " + testing::quoted(marker) + "\nexec git upload-pack \"$@\"\n");
  git_ok(repo(), {"config", "remote.backup.uploadpack", (work_ / "upload-pack").string()});
  git_ok(repo(), {"remote", "add", "skipped", (work_ / "nowhere.git").string()});
  git_ok(repo(), {"config", "remote.skipped.skipFetchAll", "true"});
  git_ok(repo(), {"remote", "add", "zgone", (work_ / "gone.git").string()});
  fixture_.advance_origin({"main"});

  auto result = fetch_all(repo(), {true, true, FetchTagMode::All});
  ASSERT_FALSE(result) << "zgone cannot be fetched";
  EXPECT_NE(result.error().payload().find("gone.git"), std::string::npos)
      << result.error().payload();
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(fixture_.commit_of(repo(), "origin/main"),
            fixture_.commit_of(fixture_.origin(), "main"))
      << "the remotes before the failing one were fetched";
  std::vector<std::string> commands;
  for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
    EXPECT_TRUE(entry.automatic) << entry.command;
    commands.push_back(entry.command);
  }
  EXPECT_EQ(commands,
            (std::vector<std::string>{
                "git fetch --progress --upload-pack=git-upload-pack --prune --tags -- backup",
                "git fetch --progress --upload-pack=git-upload-pack --prune --tags -- origin",
                "git fetch --progress --upload-pack=git-upload-pack --prune --tags -- zgone",
            }));

  // Started by the user, the same fetch is git's own "--all", with the remote's upload-pack.
  auto started = fetch_all(repo(), {false, true, FetchTagMode::All});
  EXPECT_FALSE(started);
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(FetchAllRemotes, PruneRemovesTrackingBranchesGoneFromTheRemote) {
  git_ok(fixture_.pusher(), {"push", "-q", "origin", "--delete", "gone"});
  ASSERT_TRUE(fetch_all(repo(), {false, false, FetchTagMode::Normal}));
  EXPECT_TRUE(has_ref(repo(), "refs/remotes/origin/gone")) << "kept without prune";
  ASSERT_TRUE(fetch_all(repo(), {false, true, FetchTagMode::Normal}));
  EXPECT_FALSE(has_ref(repo(), "refs/remotes/origin/gone"));
  EXPECT_TRUE(has_ref(repo(), "refs/remotes/backup/gone")) << "backup still has it";
}

// What the user does while a fetch runs is compared with what was recorded before it.
TEST(FastForwardAfterFetch, ChangesMadeDuringTheFetchKeepABranchWhereItIs) {
  struct Row {
    std::string what;
    std::function<void(const fs::path&)> change;
    std::vector<std::string> moved;
  };
  const std::vector<Row> rows = {
      {"nothing", [](const fs::path&) {}, {"behind"}},
      {"upstream switched",
       [](const fs::path& repo) {
         git_ok(repo, {"config", "branch.behind.merge", "refs/heads/gone"});
       },
       {}},
      {"upstream removed",
       [](const fs::path& repo) {
         git_ok(repo, {"branch", "--unset-upstream", "behind"});
       },
       {}},
      {"branch committed to",
       [](const fs::path& repo) {
         std::string mine =
             git_ok(repo, {"commit-tree", "-p", "behind", "-m", "mine", "behind^{tree}"});
         git_ok(repo, {"update-ref", "refs/heads/behind", mine});
       },
       {}},
  };
  testing::WithoutGitVariables no_git_variables;
  for (const Row& row : rows) {
    testing::IsolatedRemoteFixture isolated;
    RemoteFixture& fixture = isolated.fixture;
    fixture.advance_origin({"behind"});
    auto snapshot = ensure_remote_action_allowed(fixture.repo());
    ASSERT_TRUE(snapshot) << snapshot.error().text();
    RepositoryCache cache;
    auto before = snapshot_tracking_branches(cache, snapshot->path);
    ASSERT_TRUE(before) << before.error().text();
    EXPECT_EQ(before->size(), 5u) << "every branch of the fixture tracks origin";
    git_ok(fixture.repo(), {"fetch", "-q", "origin"});
    row.change(fixture.repo());
    auto moved = fast_forward_tracking_branches(cache, *snapshot, false, *before);
    ASSERT_TRUE(moved) << moved.error().text();
    EXPECT_EQ(*moved, row.moved) << row.what;
  }
}

TEST_F(FetchAllRemotes, WithoutUpstreamsNothingIsFastForwarded) {
  fixture_.advance_origin({"main", "behind"});
  for (const char* branch : {"main", "behind", "diverged", "in_worktree", "gone"}) {
    git_ok(repo(), {"branch", "--unset-upstream", branch});
  }
  auto result = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->output.find("Fast-forwarded"), std::string::npos) << result->output;
  EXPECT_EQ(logged_commands(result->repository.path).size(), 1u) << "the fetch alone";
}

// A tag on the fetched history, and one on a commit no branch reaches.
TEST(FetchTags, TheModeDecidesWhichTagsArriveAndWhetherTheListingGoesStale) {
  struct Row {
    FetchTagMode mode;
    bool on_branch;
    bool off_branch;
    bool listing_stale;
  };
  const Row rows[] = {
      {FetchTagMode::Normal, true, false, true},
      {FetchTagMode::All, true, true, true},
      {FetchTagMode::None, false, false, false},
  };
  testing::WithoutGitVariables no_git_variables;
  testing::CountedRemoteTagRefreshes refreshes;
  for (const Row& row : rows) {
    testing::IsolatedRemoteFixture isolated;
    RemoteFixture& fixture = isolated.fixture;
    fixture.advance_origin({"main"});
    git_ok(fixture.pusher(), {"tag", "on-branch", "main"});
    std::string loose = git_ok(fixture.pusher(), {"commit-tree", "-m", "loose", "main^{tree}"});
    git_ok(fixture.pusher(), {"tag", "off-branch", loose});
    git_ok(fixture.pusher(), {"push", "-q", "origin", "on-branch", "off-branch"});

    remote_tags_cache_lookup(fixture.repo());
    int before = refreshes.count();
    remote_tags_cache_lookup(fixture.repo());
    ASSERT_EQ(refreshes.count(), before) << "fresh";

    auto result = fetch_all_remotes_work(CallContext(fixture.repo()), {false, true, row.mode});
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(has_ref(fixture.repo(), "refs/tags/on-branch"), row.on_branch);
    EXPECT_EQ(has_ref(fixture.repo(), "refs/tags/off-branch"), row.off_branch);
    remote_tags_cache_lookup(fixture.repo());
    EXPECT_EQ(refreshes.count() > before, row.listing_stale);
  }
}

TEST_F(FetchAllRemotes, RefusesWhatCannotFetchBeforeGitRuns) {
  TempDir lonely;
  git_ok(lonely.path(), {"init", "-q"});
  git_ok(lonely.path(), {"commit", "-q", "--allow-empty", "-m", "one"});
  fs::path merging = work_.path() / "merging";
  git_ok(work_.path(), {"clone", "-q", fixture_.origin().string(), merging.string()});
  testing::write_file(merging / ".git" / "MERGE_HEAD", fixture_.commit_of(merging, "HEAD") + "\n");
  struct Row {
    fs::path path;
    std::string message;
  };
  const Row rows[] = {
      {lonely.path(), "Git failed: add a remote before fetching"},
      {fixture_.origin(), "Git failed: bare repositories do not support pull or push actions"},
      {merging, "Git failed: finish or abort the current Git operation before syncing"},
  };
  for (const Row& row : rows) {
    auto result = fetch_all(row.path, {false, true, FetchTagMode::Normal});
    ASSERT_FALSE(result) << row.path;
    EXPECT_EQ(result.error().text(), row.message);
    EXPECT_TRUE(read_git_operation_log(fs::canonical(row.path)).empty()) << row.path;
  }
}

// A remote whose upload-pack answers nothing for half a minute, so a failed cancel still ends.
class HangingRemote : public FetchAllRemotes {
 protected:
  void SetUp() override {
    FetchAllRemotes::SetUp();
    testing::write_script(work_ / "upload-pack",
                          "touch " + testing::quoted(work_ / "started") + "\nexec sleep 30\n");
    git_ok(repo(), {"remote", "add", "slow", fixture_.backup().string()});
    git_ok(repo(), {"config", "remote.slow.uploadpack", (work_ / "upload-pack").string()});
    fixture_.advance_origin({"behind"});
    behind_ = fixture_.commit_of(repo(), "behind");
  }
  std::string behind_;
};

TEST_F(HangingRemote, ACancelledFetchMovesNothingButStillMakesTheTagListingStale) {
  fs::path key = fs::canonical(repo());
  testing::CountedRemoteTagRefreshes refreshes;
  remote_tags_cache_lookup(repo());
  auto fetch = std::async(std::launch::async, [&] {
    return fetch_all(repo(), {false, true, FetchTagMode::Normal});
  });
  bool cancelled = false;
  for (auto give_up = std::chrono::steady_clock::now() + 20s;
       !cancelled && std::chrono::steady_clock::now() < give_up;) {
    auto entry = pending_entry(key);
    if (entry && fs::exists(work_ / "started")) {
      cancelled = cancel_registered_git_operation(key, entry->id);
    } else {
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(fetch.wait_for(20s), std::future_status::ready);
  auto result = fetch.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().payload().starts_with("Git operation cancelled."))
      << result.error().text();
  EXPECT_EQ(fixture_.commit_of(repo(), "behind"), behind_);
  remote_tags_cache_lookup(repo());
  EXPECT_EQ(refreshes.count(), 2) << "a cancelled fetch may have brought tags";
  auto entries = read_git_operation_log(key);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_FALSE(entries[0].succeeded);
  EXPECT_FALSE(entries[0].automatic);
}

TEST_F(HangingRemote, AnAutomaticFetchEndsAtItsTimeLimit) {
  // An automatic fetch never runs the remote's own upload-pack: a server that never answers
  // stands for the hanging remote.
  testing::SilentServer server;
  git_ok(repo(), {"config", "--unset", "remote.slow.uploadpack"});
  git_ok(repo(), {"remote", "set-url", "slow", server.http_url("slow.git")});
  TrackedRunTiming timing;
  timing.automatic_time_limit = 1s;
  timing.kill_grace = 200ms;
  auto started = std::chrono::steady_clock::now();
  auto result = fetch_all(repo(), {true, true, FetchTagMode::Normal}, timing);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().starts_with(
      "Git failed: Automatic Git operation timed out after 5 minutes."))
      << result.error().text();
  EXPECT_EQ(fixture_.commit_of(repo(), "behind"), behind_);
  auto entries = read_git_operation_log(fs::canonical(repo()));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].automatic);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_FALSE(entries[0].succeeded);
}

TEST_F(FetchAllRemotes, CredentialsInRemoteTextsAreMasked) {
  fs::path bin = home_ / "bin";
  fs::create_directories(bin);
  testing::write_script(bin / "git-remote-leak",
                        "echo 'fatal: cannot reach https://user:s3cret@example.invalid/x.git' >&2\n"
                        "exit 1\n");
  testing::ScopedEnvironment path("PATH", bin.string() + ":" + std::getenv("PATH"));
  git_ok(repo(), {"remote", "add", "leaky", "leak::https://user:s3cret@example.invalid/x.git"});
  auto result = fetch_all(repo(), {false, true, FetchTagMode::Normal});
  ASSERT_FALSE(result);
  std::string message = app_error_to_ui_message(result.error());
  EXPECT_NE(message.find("https://***@example.invalid/x.git"), std::string::npos) << message;
  EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
  auto entries = read_git_operation_log(fs::canonical(repo()));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].output.find("s3cret"), std::string::npos) << entries[0].output;
}

}  // namespace
}  // namespace vellumark
