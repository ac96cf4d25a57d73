// One change at a time per repository holds across processes: two backends executing plans
// made at one HEAD change the repository once, and the later one refuses as a stale plan.
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "git_command/git_test_support.h"
#include "history_actions/repository_write_lock.h"
#include "platform/unique_fd.h"
#include "repository/repository_test_support.h"
#include "support/fault_git.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

class CrossProcessWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(repo());
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Lock Tester"});
    git({"config", "user.email", "lock@example.invalid"});
    commit("a.txt", "one");
    git({"switch", "-q", "-c", "side"});
    commit("s.txt", "side");
    git({"switch", "-q", "main"});
    commit("b.txt", "two");
  }
  std::string git(const std::vector<std::string>& arguments) {
    return testing::git_ok(repo(), arguments);
  }
  void commit(const std::string& file, const std::string& message) {
    testing::write_file(repo() / file, message + "\n");
    git({"add", file});
    git({"commit", "-q", "-m", message});
  }
  fs::path repo() const { return work_.path() / "repo"; }

  TempDir work_;
  TempDir home_;
};

TEST_F(CrossProcessWrites, TwoBackendsExecutingOnePlanChangeTheRepositoryOnce) {
  const std::string head = git({"rev-parse", "HEAD"});
  const json arguments = {{"path", repo().string()},
                          {"commit", git({"rev-parse", "side"})},
                          {"expectedHead", head},
                          {"mainline", nullptr}};
  // The first cherry-pick is slow, so the second backend arrives while the first one writes.
  testing::FaultGit fault(work_.path() / "fault-git");
  fault.delay("cherry-pick", 1, 1.5);
  testing::ProgramOptions options;
  options.environment["VELLUMARK_GIT"] = fault.program().string();
  auto execute = [&](const char* data) {
    return std::async(std::launch::async, [&, data] {
      return testing::run_vellumark_call(work_.path() / data, home_.path(), "execute_cherry_pick",
                                         arguments.dump(), options);
    });
  };
  auto first = execute("data-one");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto runs = fault.runs();
  while (std::find(runs.begin(), runs.end(), "cherry-pick") == runs.end() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    runs = fault.runs();
  }
  auto second = execute("data-two");
  std::vector<testing::ProgramResult> results = {first.get(), second.get()};

  EXPECT_EQ(results[0].exit_status, 0) << results[0].out << results[0].err;
  EXPECT_NE(results[1].exit_status, 0);
  EXPECT_NE(results[1].out.find("HEAD changed; review the cherry-pick action again"),
            std::string::npos)
      << results[1].out << results[1].err;
  EXPECT_EQ(git({"rev-parse", "HEAD~1"}), head);
  EXPECT_EQ(git({"rev-list", "--count", head + "..HEAD"}), "1");
}

// Stashes of one dirty tree from several processes at once: one stash is made, and every other
// writer refuses with a reason (the tree is clean by its turn, or the wait was too long),
// never with git's bare failure.
TEST_F(CrossProcessWrites, ConcurrentStashesOfOneTreeMakeOneStashAndTheOthersSayWhy) {
  testing::write_file(repo() / "a.txt", "changed\n");
  testing::write_file(repo() / "new.txt", "new\n");
  const json arguments = {{"path", repo().string()}, {"message", "work"}};
  constexpr int kWriters = 8;
  std::vector<std::future<testing::ProgramResult>> writers;
  writers.reserve(kWriters);
  for (int i = 0; i < kWriters; ++i) {
    writers.push_back(std::async(std::launch::async, [&, i] {
      return testing::run_vellumark_call(work_.path() / ("data-" + std::to_string(i)), home_.path(),
                                         "create_stash", arguments.dump());
    }));
  }
  int stashed = 0;
  for (auto& writer : writers) {
    testing::ProgramResult result = writer.get();
    if (result.exit_status == 0) {
      ++stashed;
      continue;
    }
    const std::string answer = result.out.substr(0, result.out.find_last_not_of('\n') + 1);
    EXPECT_TRUE(answer == "Git failed: working tree has no changes to stash" ||
                answer == "Git failed: " + std::string(kWriterInAnotherProcess))
        << answer << result.err;
  }
  EXPECT_EQ(stashed, 1);
  EXPECT_EQ(git({"stash", "list", "--format=%gs"}), "On main: work");
  EXPECT_EQ(git({"status", "--porcelain", "--untracked-files=all"}), "");
}

// A writer waits for another one only so long, then says who holds the repository; nothing
// was changed by then.
TEST_F(CrossProcessWrites, AWriterThatWaitsTooLongRefusesAndSaysWhoIsWriting) {
  using namespace std::chrono_literals;
  // Another process's flock: a second open file of the lock, as another program has.
  platform::UniqueFd other(::open((repo() / ".git" / "vellumark-write.lock").c_str(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(other.valid());
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  auto waited = RepositoryWriteLock::acquire(repo(), 200ms);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().text(), "Git failed: " + std::string(kWriterInAnotherProcess));
  // Once it is let go, the lock is taken at once.
  other.reset();
  EXPECT_TRUE(RepositoryWriteLock::acquire(repo(), 200ms));

  // A writer of this process holding it: the wait ends with the other text.
  std::promise<void> taken;
  std::promise<void> release;
  std::thread holder([&] {
    auto held = RepositoryWriteLock::acquire(repo());
    taken.set_value();
    release.get_future().wait();
  });
  taken.get_future().wait();
  auto second = RepositoryWriteLock::acquire(repo(), 200ms);
  release.set_value();
  holder.join();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "Git failed: " + std::string(kWriterInThisProcess));
}

TEST_F(CrossProcessWrites, EveryWorktreeOfARepositoryLocksInItsCommonGitDirectory) {
  git({"worktree", "add", "-q", (work_.path() / "linked").string(), "side"});
  fs::create_directories(repo() / "sub");
  const fs::path common = fs::canonical(repo() / ".git");
  for (const fs::path& path : {repo(), repo() / "sub", work_.path() / "linked", repo() / ".git"}) {
    SCOPED_TRACE(path.string());
    auto folder = write_lock_folder(path);
    ASSERT_TRUE(folder);
    EXPECT_EQ(fs::canonical(*folder), common);
  }
  EXPECT_FALSE(write_lock_folder(work_.path()));
}

}  // namespace
}  // namespace vellumark
