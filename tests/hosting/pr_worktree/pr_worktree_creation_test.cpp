/*
 * Opens pull request worktrees with real git repositories on disk and checks what is created,
 * fetched and answered. SetUp builds a seed, a bare repository that plays GitHub and a working
 * clone; a rewrite rule in the global git configuration leads the GitHub address to the bare one.
 * Tests vary the request or the repositories, call open, and then look at the reply, the worktree
 * folder and the fetches in the operation log. Refused requests must leave no fetch, and a moved
 * head or a cancelled fetch must leave no worktree.
 */
#include "hosting/pr_worktree/pr_worktree_creation.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_operation_registry.h"
#include "git_command/operation_log.h"
#include "remote_actions/remote_fixture.h"
#include "support/fault_git.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kChanged =
    "The pull request changed while opening its worktree. Refresh the details and try again.";
constexpr std::string_view kNoRemote =
    "Open a local repository with a matching GitHub fetch remote first.";

// A bare "Octo/Hello" on disk holding main and refs/pull/7/head, reached through the GitHub
// address only because the user's configuration rewrites it; a clone whose origin is that
// address; and a state with a settings store of its own.
class PrWorktreeTest : public IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the git commands below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    fs::create_directories(seed());
    git_ok(seed(), {"init", "-q", "-b", "main"});
    commit(seed(), "one");
    // The bare copy is made before topic exists, so it gets main alone, and the later push adds
    // the pull request head under refs/pull/7/head. A plain clone takes branches and tags, so the
    // working clone has no ref for that head and it must be asked for by name.
    git_ok(work_.path(), {"clone", "-q", "--bare", seed().string(), bare().string()});
    git_ok(seed(), {"checkout", "-q", "-b", "topic"});
    head_ = commit(seed(), "pull request change");
    git_ok(seed(), {"push", "-q", bare().string(), "topic:refs/pull/7/head"});
    git_ok(work_.path(), {"clone", "-q", bare().string(), repo().string()});
    git_ok(repo(), {"remote", "set-url", "origin", "git@github.com:Octo/Hello.git"});
    rewrite_to(bare(), "git@github.com:Octo/Hello.git");
    fs::create_directories(parent());
    state_.repository_settings = {data_.path() / "repositories.json", std::nullopt};
  }

  // The message is also the file's content, so repeating the last message on a branch would leave
  // nothing to commit and git would fail. --date fixes the author date but not the committer date,
  // so ids can differ between runs and are read back here.
  std::string commit(const fs::path& folder, const std::string& message) {
    write_file(folder / "file.txt", message + "\n");
    git_ok(folder, {"add", "file.txt"});
    git_ok(folder, {"-c", "user.name=PR Tester", "-c", "user.email=pr@example.invalid", "commit",
                    "-q", "--date=2024-01-02T03:04:05Z", "-m", message});
    return git_ok(folder, {"rev-parse", "HEAD"});
  }
  // In the test's own global configuration, never through variables of git.
  void rewrite_to(const fs::path& bare, const std::string& address) {
    // --add keeps the values already there. One test gives the bare repository a second address,
    // which would otherwise replace the one from SetUp.
    git_ok(work_.path(),
           {"config", "--global", "--add", "url." + bare.string() + ".insteadOf", address});
  }

  // Names the repository in lower case while origin says Octo/Hello, so opening relies on a match
  // without regard to case. With no new branch the worktree is detached.
  contract::CreateHostingPrWorktreeArguments request(const std::string& directory) const {
    return {.path = repo().string(),
            .repository = "octo/hello",
            .number = 7,
            .head_sha = head_,
            .parent = parent().string(),
            .directory_name = directory,
            .new_branch = std::nullopt};
  }
  hosting::GhResult<OpenedRepositoryState> open(
      const contract::CreateHostingPrWorktreeArguments& args, const TrackedRunTiming& timing = {}) {
    return hosting::create_hosting_pr_worktree_work(state_, args, timing);
  }
  // Folds both outcomes into one string, so an unexpected success shows up in a failed comparison
  // as its path.
  static std::string reply(const hosting::GhResult<OpenedRepositoryState>& result) {
    return result ? "opened " + result->current_repository.path : result.error();
  }
  // The expected paths have links resolved. Only the parent goes through fs::canonical, which
  // fails on a path that does not exist, as the new folder may not.
  fs::path made(const std::string& name) const { return fs::canonical(parent()) / name; }
  // The fetches in the git operation log.
  std::vector<std::string> logged_fetches() {
    // Flushed first, so that entries still waiting to be written are not missed.
    flush_git_operation_log();
    std::vector<std::string> commands;
    for (const GitOperationLogEntry& entry : read_git_operation_log(repo())) {
      if (entry.command.find(" fetch ") != std::string::npos) commands.push_back(entry.command);
    }
    return commands;
  }

  fs::path seed() const { return work_ / "seed"; }
  fs::path bare() const { return work_ / "Hello.git"; }
  fs::path repo() const { return work_ / "repo"; }
  fs::path parent() const { return work_ / "trees"; }

  std::string head_;
  AppState state_;
};

TEST_F(PrWorktreeTest, TheHeadIsFetchedThroughTheRewrittenRemoteAndOpenedDetached) {
  auto opened = open(request("pr-7"));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->current_repository.path, made("pr-7").string());
  EXPECT_EQ(git_ok(made("pr-7"), {"rev-parse", "HEAD"}), head_);
  EXPECT_EQ(git_in(made("pr-7"), {"symbolic-ref", "-q", "HEAD"}).exit_status, 1);  // detached
  // The window shows the address git is sent to, as it does for every repository.
  ASSERT_EQ(opened->current_repository.remotes.size(), 1U);
  EXPECT_EQ(opened->current_repository.remotes[0].fetch_url, bare().string());
  ASSERT_FALSE(opened->recent_repositories.empty());
  EXPECT_EQ(opened->recent_repositories.front().path, made("pr-7").string());
  // One automatic fetch, the remote after "--", into FETCH_HEAD alone.
  auto commands = logged_fetches();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_NE(commands[0].find("fetch --progress --no-tags --upload-pack=git-upload-pack -- origin "
                             "refs/pull/7/head"),
            std::string::npos)
      << commands[0];
  EXPECT_EQ(git_ok(repo(), {"for-each-ref", "--format=%(refname)", "refs/pull"}), "");
}

TEST_F(PrWorktreeTest, ANewBranchAndAnUpperCaseHeadIdBothOpen) {
  auto args = request("review");
  args.new_branch = "pr-7-review";
  // GitHub's id in upper case passes the check and matches git's lower-case answer.
  std::string upper = head_;
  // std::toupper is undefined for negative char values, hence the cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  args.head_sha = upper;
  auto opened = open(args);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(git_ok(made("review"), {"symbolic-ref", "--short", "HEAD"}), "pr-7-review");
  EXPECT_EQ(git_ok(made("review"), {"rev-parse", "HEAD"}), head_);
}

TEST_F(PrWorktreeTest, AHeadMovedOnGitHubCreatesNothing) {
  git_ok(seed(), {"checkout", "-q", "topic"});
  // The new id is dropped, so head_ and the request still name the older commit while the ref
  // moves on.
  commit(seed(), "pushed after the details were read");
  git_ok(seed(), {"push", "-q", "-f", bare().string(), "topic:refs/pull/7/head"});
  auto opened = open(request("pr-7"));
  EXPECT_EQ(reply(opened), kChanged);
  EXPECT_FALSE(fs::exists(parent() / "pr-7"));
  // The fetched objects stay; nothing is rolled back.
  EXPECT_EQ(logged_fetches().size(), 1U);
}

TEST_F(PrWorktreeTest, TheFirstMatchingRemoteByNameIsFetchedFrom) {
  // "a-first" reaches the bare; "b-second" a copy whose pull request head moved on.
  const fs::path moved = work_ / "Moved.git";
  git_ok(work_.path(), {"clone", "-q", "--bare", bare().string(), moved.string()});
  git_ok(seed(), {"checkout", "-q", "topic"});
  commit(seed(), "only in the copy");
  git_ok(seed(), {"push", "-q", "-f", moved.string(), "topic:refs/pull/7/head"});
  git_ok(repo(), {"remote", "remove", "origin"});
  // Added out of name order: picking by position in the configuration would take b-second, whose
  // head is not head_, and the reply would be kChanged. The a-first address also shows that :443,
  // a closing slash and a missing .git still match.
  git_ok(repo(), {"remote", "add", "b-second", "https://github.com/octo/hello.git"});
  git_ok(repo(), {"remote", "add", "a-first", "https://github.com:443/Octo/Hello/"});
  git_ok(repo(), {"remote", "add", "c-other", "git@github.com:octo/other.git"});
  rewrite_to(moved, "https://github.com/octo/hello.git");
  rewrite_to(bare(), "https://github.com:443/Octo/Hello/");
  auto opened = open(request("pr-7"));
  ASSERT_TRUE(opened) << opened.error();
  auto commands = logged_fetches();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_NE(commands[0].find("-- a-first refs/pull/7/head"), std::string::npos) << commands[0];
}

TEST_F(PrWorktreeTest, RemotesThatDoNotFetchFromTheRepositoryAreNotUsed) {
  // Each address comes close to a match: a port in the ssh form, http in place of https, and a
  // name that merely begins with hello. The :22 is refused although :443 is accepted in an https
  // address.
  for (const std::string url : {"ssh://git@github.com:22/octo/hello.git",
                                "http://github.com/octo/hello.git", "git@github.com:octo/hello2"}) {
    SCOPED_TRACE(url);
    git_ok(repo(), {"remote", "set-url", "origin", url});
    EXPECT_EQ(reply(open(request("pr-7"))), kNoRemote);
  }
  git_ok(repo(), {"remote", "remove", "origin"});
  EXPECT_EQ(reply(open(request("pr-7"))), kNoRemote);
  EXPECT_TRUE(logged_fetches().empty());
}

TEST_F(PrWorktreeTest, RefusedValuesRunNoFetch) {
  // Left empty, so mere existence of the destination is enough for a refusal.
  fs::create_directories(parent() / "taken");
  struct Case {
    std::string name;
    contract::CreateHostingPrWorktreeArguments args;
    std::string reply;
  };
  // Each case starts from the same valid request and changes one value, so its reply can be traced
  // to that value.
  auto with = [&](auto change) {
    auto args = request("pr-7");
    change(args);
    return args;
  };
  const std::string identity = "GitHub returned an unexpected commit identity.";
  const std::string number = "Unsupported pull request number.";
  // 2^31 is one past the largest number accepted. The ids fail once by length, being one digit
  // short, and once by letter, with 40 g's. For the branch "..pr" the text after "Git failed: " is
  // git's own.
  const std::vector<Case> cases{
      {"a repository of three parts", with([](auto& a) { a.repository = "octo/hello/x"; }),
       "Unsupported GitHub repository mapping."},
      {"number 0", with([](auto& a) { a.number = 0; }), number},
      {"number 2^31", with([](auto& a) { a.number = 2'147'483'648; }), number},
      {"a short id", with([&](auto& a) { a.head_sha = head_.substr(1); }), identity},
      {"an id that is not hexadecimal", with([](auto& a) { a.head_sha = std::string(40, 'g'); }),
       identity},
      {"an existing destination", with([](auto& a) { a.directory_name = "taken"; }),
       "Git failed: worktree destination already exists: " + (made("taken")).string()},
      {"a folder that reads as an option", with([](auto& a) { a.directory_name = "-pr"; }),
       "Git failed: directory name `-pr` must not begin with \"-\""},
      {"a folder that climbs", with([](auto& a) { a.directory_name = ".."; }),
       "Git failed: invalid destination folder name `..`"},
      {"a folder in another folder", with([](auto& a) { a.directory_name = "../pr"; }),
       "Git failed: invalid destination folder name `../pr`"},
      {"a branch that reads as an option", with([](auto& a) { a.new_branch = "-b"; }),
       "Git failed: new branch `-b` must not begin with \"-\""},
      {"a branch that climbs", with([](auto& a) { a.new_branch = "..pr"; }),
       "Git failed: fatal: '..pr' is not a valid branch name"},
      {"a repository that is not one", with([&](auto& a) { a.path = parent().string(); }),
       "path is not a Git repository: " + parent().string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open(c.args);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.reply);
    EXPECT_NE(opened.error(), kChanged);
  }
  EXPECT_TRUE(logged_fetches().empty());
  // The worktrees' parent folder is called trees, so that word in the list would give away a
  // worktree made despite a refusal.
  EXPECT_EQ(git_ok(repo(), {"worktree", "list", "--porcelain"}).find("trees"), std::string::npos);
}

TEST_F(PrWorktreeTest, TheLargestNumberIsAskedForAndAMissingHeadIsGitsFailure) {
  auto args = request("pr-max");
  // 2^31 - 1 passes the number check, so the request gets as far as git, which fails because the
  // bare repository has no such ref. The failed fetch is logged all the same, and the log shows
  // the number written out in full.
  args.number = 2'147'483'647;
  auto opened = open(args);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("Git failed: ")) << opened.error();
  auto commands = logged_fetches();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_NE(commands[0].find("refs/pull/2147483647/head"), std::string::npos);
}

TEST_F(PrWorktreeTest, AFetchCancelledFromTheConsoleCreatesNothing) {
  FaultGit fault(work_ / "fault-git");
  fault.delay("fetch", 1, 30);
  ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  // open blocks until git ends, so it runs on its own thread while this one cancels the delayed
  // fetch. The future is declared after the fault program and the environment variable, and its
  // destructor waits for the thread, so both stay in place until open is done, even if an ASSERT
  // returns early.
  auto opening = std::async(std::launch::async, [&] { return open(request("pr-7")); });
  EXPECT_TRUE(cancel_when_pending(repo()));
  ASSERT_EQ(opening.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto opened = opening.get();
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find(kGitOperationCancelled), std::string::npos) << opened.error();
  EXPECT_FALSE(fs::exists(parent() / "pr-7"));
}

}  // namespace
}  // namespace vellumark::testing
