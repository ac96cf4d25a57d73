/*
 * Runs the rebase commands through the built command-line backend and checks exit status, printed
 * reply and the repository afterwards. The fixture makes two branches that diverge after one
 * commit, so rebasing feature onto main has real work to do. Two short tests pin down the form of
 * a refusal and of an empty reply. The long one goes through a crash in order: local changes are
 * stashed, the backend is killed inside a hook, another history action is refused, and the
 * clean-up restores the changes. Its steps depend on each other through the repository's files
 * alone.
 */
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "git_command/git_test_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

class RebaseCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    git({"init", "-q"});
    git({"config", "user.name", "Rebase Tester"});
    git({"config", "user.email", "rebase@example.invalid"});
    commit("a.txt", "a\n", "first");
    git({"branch", "feature"});
    commit("m.txt", "m\n", "on main");
    git({"switch", "-q", "feature"});
    // Ends on feature, the branch the tests rebase. It and main each have one commit the other
    // lacks, in different files, so the two do not conflict.
    commit("f.txt", "f\n", "on feature");
  }
  std::string git(const std::vector<std::string>& arguments) {
    return testing::git_ok(repo(), arguments);
  }
  void commit(const std::string& file, const std::string& content, const std::string& message) {
    testing::write_file(repo() / file, content);
    git({"add", file});
    git({"commit", "-q", "-m", message});
  }
  testing::ProgramResult call(const std::string& command, const json& arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  // Lists staged, unstaged and untracked states file by file, so equal results before and after
  // mean that the split between index and working tree came back too, not just the contents.
  std::string status() { return git({"status", "--porcelain=v1", "-z", "--untracked-files=all"}); }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(RebaseCommands, CommitsSentAsAStringAreRefusedNamingTheKeyAndTheCommand) {
  // A bare string where a list belongs; the later test sends the same command `{"HEAD"}`, which
  // becomes a JSON array.
  auto result = call("plan_rebase_selection",
                     {{"path", repo().string()}, {"commits", "HEAD"}, {"target", "main"}});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(
      result.out.starts_with("invalid args `commits` for command `plan_rebase_selection`: "))
      << result.out << result.err;
}

TEST_F(RebaseCommands, TheCleanUpRepliesNull) {
  auto result = call("cleanup_stale_interactive_rebase_plan_state", {{"path", repo().string()}});
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "null\n");
}

// The backend killed outright while the changes are in the auto-stash (the pre-rebase hook is
// still running): after a restart the stale-state clean-up brings them back.
TEST_F(RebaseCommands, ChangesStashedByAKilledBackendComeBackWithTheCleanUp) {
  testing::write_file(repo() / "f.txt", "f staged\n");
  git({"add", "f.txt"});
  testing::write_file(repo() / "f.txt", "f staged\nunstaged\n");
  testing::write_file(repo() / "untracked.txt", "untracked\n");
  const std::string status_before = status();
  const fs::path started =
      work_.path().parent_path() / (work_.path().filename().string() + "-hook");
  // The hook waits while this file exists, so it has to be written before the rebase starts. Both
  // markers lie outside the repository to keep them out of its status.
  const fs::path release = started.string() + "-release";
  testing::write_file(release, "");
  // Ends with 1 because git gives up a rebase when this hook fails: should git outlive the
  // backend, letting the hook go still does not move the branch.
  testing::write_script(repo() / ".git" / "hooks" / "pre-rebase",
                        "touch '" + started.string() + "'\nwhile [ -e '" + release.string() +
                            "' ]; do sleep 0.05; done\nexit 1\n");
  auto plan = call("plan_rebase", {{"path", repo().string()}, {"target", "main"}});
  ASSERT_EQ(plan.exit_status, 0) << plan.out << plan.err;
  json planned = json::parse(plan.out);
  {
    std::vector<std::string> argv = {testing::built_program("tools/vellumark-call"), "--data-dir",
                                     data_.path().string(), "execute_rebase",
                                     json{{"path", repo().string()},
                                          {"target", "main"},
                                          {"expectedHead", planned["head"]},
                                          {"expectedTarget", planned["target"]}}
                                         .dump()};
    testing::ProgramOptions options;
    options.environment["HOME"] = home_.path().string();
    options.environment["XDG_CONFIG_HOME"] = (home_.path() / ".config").string();
    testing::StartedProgram backend(argv, options);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(started));
    ASSERT_EQ(::kill(backend.pid(), SIGKILL), 0);
    // Waiting reaps the process, and the status shows that the signal ended it, not an exit of its
    // own.
    int wait_status = backend.wait();
    EXPECT_TRUE(WIFSIGNALED(wait_status));
  }
  fs::remove(release);
  fs::remove(started);
  // A clean tree here means the changes are held in the stash alone; the json file checked next is
  // what remains in the repository to tell a later backend of them.
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(fs::exists(repo() / ".git" / "vellumark" / "squash-stash.json"));
  // Planning still succeeds with the stash pending; the refusal comes from the execute below,
  // which is given the planned head and target so that it does not fail for a stale plan.
  auto refused = call("plan_rebase_selection",
                      {{"path", repo().string()}, {"commits", {"HEAD"}}, {"target", "main"}});
  ASSERT_EQ(refused.exit_status, 0) << refused.out;
  json selection = json::parse(refused.out);
  auto second = call("execute_rebase_selection", {{"path", repo().string()},
                                                  {"commits", {"HEAD"}},
                                                  {"target", "main"},
                                                  {"expectedHead", selection["head"]},
                                                  {"expectedTarget", selection["target"]},
                                                  {"expectedBranch", "feature"}});
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_EQ(second.out,
            "Git failed: local changes from a previous history action still need to be restored "
            "before starting another history action\n");

  auto cleaned = call("cleanup_stale_interactive_rebase_plan_state", {{"path", repo().string()}});
  ASSERT_EQ(cleaned.exit_status, 0) << cleaned.out << cleaned.err;
  EXPECT_EQ(status(), status_before);
  EXPECT_EQ(testing::read_file(repo() / "f.txt"), "f staged\nunstaged\n");
  // The entry has to be gone as well as applied, and the json file with it, or the next history
  // action would still find something to restore.
  EXPECT_EQ(git({"stash", "list"}), "");
  EXPECT_FALSE(fs::exists(repo() / ".git" / "vellumark" / "squash-stash.json"));
}

}  // namespace
}  // namespace vellumark
