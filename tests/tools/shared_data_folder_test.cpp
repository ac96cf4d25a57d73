// Many runs of the developer tool on one data folder at once, and state paths blocked by
// folders: what one process writes is never lost to another, and a blocked path stops at most
// the command that needs it.
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/state_file_blockers.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ProgramResult;
using testing::TempDir;

// `count` calls at once, each started from a thread of its own.
std::vector<ProgramResult> at_once(int count, const std::function<ProgramResult(int)>& call) {
  std::vector<ProgramResult> results(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = call(i); });
  }
  for (std::thread& thread : threads) thread.join();
  return results;
}

// Names in the data folder that only a lost or half-done write leaves.
std::vector<std::string> leftovers(const fs::path& data) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(data)) {
    std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".corrupt") != std::string::npos) {
      found.push_back(name);
    }
  }
  return found;
}

class SharedDataFolder : public ::testing::Test {
 protected:
  ProgramResult call(const fs::path& data, const std::string& command,
                     const json& arguments = json::object()) {
    return testing::run_vellumark_call(data, home_.path(), command, arguments.dump());
  }
  // A repository with one commit, cloned from a bare origin beside it.
  fs::path clone_with_origin() {
    fs::path seed = work_ / "seed";
    fs::create_directories(seed);
    EXPECT_EQ(testing::git_in(seed, {"init", "-q"}).exit_status, 0);
    testing::write_file(seed / "file.txt", "one\n");
    EXPECT_EQ(testing::git_in(seed, {"add", "file.txt"}).exit_status, 0);
    EXPECT_EQ(testing::git_in(seed, {"commit", "-q", "-m", "one"}).exit_status, 0);
    fs::path origin = work_ / "origin.git";
    EXPECT_EQ(
        testing::git_in(work_.path(), {"clone", "-q", "--bare", seed.string(), origin.string()})
            .exit_status,
        0);
    fs::path repo = work_ / "repo";
    EXPECT_EQ(
        testing::git_in(work_.path(), {"clone", "-q", origin.string(), repo.string()}).exit_status,
        0);
    return repo;
  }

  TempDir home_;
  TempDir work_;
};

TEST_F(SharedDataFolder, FiftyFetchesAtOnceLeaveFiftyLogEntries) {
  TempDir data;
  fs::path repo = clone_with_origin();
  constexpr int kFetches = 50;
  auto results = at_once(kFetches, [&](int) {
    return call(data.path(), "fetch_all_remotes", {{"path", repo.string()}});
  });
  for (const ProgramResult& result : results) {
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  }
  ProgramResult listed = call(data.path(), "query_git_operation_log", {{"path", repo.string()}});
  ASSERT_EQ(listed.exit_status, 0) << listed.out;
  json entries = json::parse(listed.out);
  std::set<std::uint64_t> ids;
  int fetches = 0;
  for (const json& entry : entries) {
    ids.insert(entry["id"].get<std::uint64_t>());
    if (entry["command"].get<std::string>().starts_with("git fetch")) ++fetches;
    EXPECT_TRUE(entry["completed"].get<bool>()) << entry.dump();
  }
  EXPECT_EQ(fetches, kFetches);
  EXPECT_EQ(ids.size(), entries.size()) << "every id once";
  EXPECT_EQ(leftovers(data.path()), std::vector<std::string>{});
}

TEST_F(SharedDataFolder, BlockedStatePathsStopOnlyTheCommandThatNeedsThem) {
  struct Case {
    const char* title;
    const char* blocked;   // made a folder (with something in it)
    const char* moved_to;  // where it is afterwards: set aside, or left in place
    bool open_fails;       // no name is left to set the folder aside to
  };
  const Case cases[] = {
      {"repositories.json as a folder", "repositories.json", "repositories.json.corrupt", false},
      {"a folder at the temp path", "repositories.json.tmp", "repositories.json.tmp", false},
      {"onboarding.json as a folder", "onboarding.json", "onboarding.json.corrupt", false},
      {"git-operation-log.json as a folder", "git-operation-log.json",
       "git-operation-log.json.corrupt", false},
      {"the lock file of repositories.json as a folder", "repositories.json.lock",
       "repositories.json.lock.corrupt", false},
      {"the lock file of onboarding.json as a folder", "onboarding.json.lock",
       "onboarding.json.lock.corrupt", false},
      {"the lock file of git-operation-log.json as a folder", "git-operation-log.json.lock",
       "git-operation-log.json.lock.corrupt", false},
      {"a lock file of repositories.json that cannot be set aside", "repositories.json.lock",
       "repositories.json.lock", true},
  };
  fs::path repo = clone_with_origin();
  for (const Case& c : cases) {
    TempDir data;
    fs::create_directories(data / c.blocked / "inside");
    if (c.open_fails) testing::block_lock_beyond_setting_aside(data / "repositories.json");
    ProgramResult opened = call(data.path(), "open_repository", {{"path", repo.string()}});
    if (c.open_fails) {
      EXPECT_EQ(opened.exit_status, 1) << c.title;
      EXPECT_EQ(opened.out, "could not save application settings: " +
                                testing::blocked_lock_error(data / "repositories.json") + "\n")
          << c.title;
    } else {
      EXPECT_EQ(opened.exit_status, 0) << c.title << ": " << opened.out << opened.err;
      EXPECT_EQ(json::parse(opened.out)["currentRepository"]["path"], repo.string()) << c.title;
    }
    // Every other command goes on.
    const std::pair<const char*, json> others[] = {
        {"configure_git_read_backend", {{"forceGitCli", true}}},
        {"query_git_read_backend", json::object()},
        {"fetch_all_remotes", {{"path", repo.string()}}},
        {"query_git_operation_log", {{"path", repo.string()}}},
        {"clear_git_operation_log", {{"path", repo.string()}}},
    };
    for (const auto& [command, arguments] : others) {
      ProgramResult result = call(data.path(), command, arguments);
      EXPECT_EQ(result.exit_status, 0) << c.title << ", " << command << ": " << result.out;
    }
    // Set aside by the first command that needed it, or left where it could not be.
    EXPECT_TRUE(fs::is_directory(data / c.moved_to / "inside")) << c.title;
    if (!c.open_fails) {
      ProgramResult restored = call(data.path(), "bootstrap_repository_state");
      ASSERT_EQ(restored.exit_status, 0) << c.title << ": " << restored.out;
      EXPECT_EQ(json::parse(restored.out)["currentRepository"]["path"], repo.string()) << c.title;
    }
  }
}

}  // namespace
}  // namespace vellumark
