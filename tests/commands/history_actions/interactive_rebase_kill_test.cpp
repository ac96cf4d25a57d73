// The backend killed outright in the middle of an interactive rebase plan: git dies with it,
// and after a restart operation recovery finishes the rebase with every message, and the
// stale-state clean-up takes away what a rebase that never began left.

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
#include "support/processes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

// Each test runs the built backend as a process of its own on a branch of five commits, kills one
// backend while a git hook holds it, and lets later backends deal with what is on disk. Nothing in
// memory outlives a call, so whatever a later call knows about the rebase it has read back from
// files and refs.
class InteractiveRebaseKill : public ::testing::Test {
 protected:
  void SetUp() override {
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Rebase Tester"});
    git({"config", "user.email", "rebase@example.invalid"});
    for (const char* name : {"first", "second", "third", "fourth", "fifth"}) {
      // Each commit adds a file of its own, so the plans below can drop, reword or squash one
      // without a conflict in the others.
      commit(std::string(name) + ".txt", name);
    }
  }
  std::string git(const std::vector<std::string>& arguments) {
    return testing::git_ok(repo(), arguments);
  }
  std::string id(const std::string& revision) { return git({"rev-parse", revision}); }
  void commit(const std::string& file, const std::string& message) {
    testing::write_file(repo() / file, message + "\n");
    git({"add", file});
    git({"commit", "-q", "-m", message});
  }
  json call(const std::string& command, const json& arguments) {
    auto result =
        testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
    EXPECT_EQ(result.exit_status, 0) << command << ": " << result.out << result.err;
    // A default json is null and so equals the parsed reply `null`; the exit status check above is
    // what tells a failed call from a null answer.
    return result.exit_status == 0 ? json::parse(result.out) : json();
  }
  // Starts the execute in a backend of its own, waits until the hook `hook` of the repository
  // runs and holds, and kills the backend outright.
  void kill_backend_inside(const std::string& hook, const std::string& condition,
                           const json& arguments) {
    // Both marker files lie beside the repository, not in it, so they are no untracked files of
    // the tree. The hook creates the first to say it was reached, and loops for as long as the
    // second exists.
    const fs::path held = work_.path().parent_path() / (work_.path().filename().string() + "-held");
    const fs::path release = held.string() + "-release";
    // Must exist before the hook runs: without it the loop would end at once and git would go on
    // before the kill.
    testing::write_file(release, "");
    testing::write_script(repo() / ".git" / "hooks" / hook,
                          "if " + condition + "; then touch '" + held.string() + "'; while [ -e '" +
                              release.string() + "' ]; do sleep 0.05; done; fi\nexit 0\n");
    testing::ProgramOptions options;
    // The home directory belongs to this test alone, so its value also marks the processes that
    // inherit it; the search for survivors below goes by it.
    options.environment["HOME"] = home_.path().string();
    options.environment["XDG_CONFIG_HOME"] = (home_.path() / ".config").string();
    testing::StartedProgram backend(
        {testing::built_program("tools/vellumark-call"), "--data-dir", data_.path().string(),
         "execute_interactive_rebase_todo", arguments.dump()},
        options);
    // Polls for at most 60 seconds, so a hook that is not reached fails the test instead of
    // hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(held) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(held)) << "the hook never ran";
    // SIGKILL cannot be caught, so the backend has no chance to tidy up and its files stay as they
    // were at this moment.
    ASSERT_EQ(::kill(backend.pid(), SIGKILL), 0);
    EXPECT_TRUE(WIFSIGNALED(backend.wait()));
    // Git and the held hook end with the backend; released before, the hook would let git go on.
    auto left = testing::survivors_with_environment("HOME=" + home_.path().string(), {},
                                                    std::chrono::seconds(15));
    EXPECT_TRUE(left.empty()) << "alive after the backend: " << testing::describe(left);
    fs::remove(release);
    fs::remove(held);
    // Left in place, the hook could hold the calls that follow as well.
    fs::remove(repo() / ".git" / "hooks" / hook);
  }
  json todo_arguments(const json& items) {
    // The plan supplies the head that the execute is told to expect. As an argument of
    // kill_backend_inside this call ends before the hook is installed, so planning is not held.
    json plan = call("plan_interactive_rebase_todo", {{"path", repo().string()}, {"base", base()}});
    return {{"path", repo().string()},
            {"base", base()},
            {"expectedHead", plan["head"]},
            {"items", items}};
  }
  // With five commits main~4 is "first", and the items cover main~3 to main. The name is resolved
  // on each call, so it no longer fits once a plan has shortened the branch.
  std::string base() { return id("main~4"); }
  fs::path state_file() { return repo() / ".git" / "vellumark" / "rebase-reword.json"; }
  std::string safety_refs() { return git({"for-each-ref", "refs/vellumark/"}); }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(InteractiveRebaseKill, RecoveryAfterARestartFinishesTheRebaseWithEveryMessage) {
  const std::string start = id("HEAD");
  // Kept as an id because the squash leaves four commits on main, where main~4 does not exist.
  const std::string base_id = base();
  // Listed oldest first. The reworded message begins with `#`, which git's usual clean-up of an
  // edited message drops as a comment, so it shows whether the text survives the restart
  // unchanged.
  json items = json::array({
      {{"commit", id("main~3")}, {"action", "reword"}, {"message", "#123 fix\n\nwhy"}},
      {{"commit", id("main~2")}, {"action", "pick"}, {"message", nullptr}},
      {{"commit", id("main~1")}, {"action", "edit"}, {"message", nullptr}},
      {{"commit", id("main")}, {"action", "squash"}, {"message", nullptr}},
  });
  // Held once git has committed "third" again, above the reworded "second".
  kill_backend_inside("post-commit", "[ \"$(git log -1 --format=%s)\" = third ]",
                      todo_arguments(items));
  ASSERT_TRUE(fs::exists(repo() / ".git" / "rebase-merge")) << "git ended before the kill";
  EXPECT_TRUE(fs::exists(state_file()));

  json plan = call("plan_operation_recovery", {{"path", repo().string()}});
  EXPECT_EQ(plan["state"], "rebase");
  EXPECT_EQ(plan["safetyRef"], "refs/vellumark/rebase-backups/main");
  EXPECT_EQ(plan["originalHead"], start);
  json continued =
      call("execute_operation_recovery",
           {{"path", repo().string()}, {"expectedState", "rebase"}, {"action", "continue"}});
  // The edit stop of "fourth".
  ASSERT_EQ(continued["repository"]["repositoryState"], "rebase") << continued.dump();
  json finished =
      call("execute_operation_recovery",
           {{"path", repo().string()}, {"expectedState", "rebase"}, {"action", "continue"}});
  EXPECT_EQ(finished["repository"]["repositoryState"], "clean") << finished.dump();
  // Newest first, with a bar after each message. The four items end as three commits, since
  // "fifth" was squashed into "fourth" and both messages were kept.
  EXPECT_EQ(git({"log", "--format=%B|", base_id + "..main"}),
            "fourth\n\nfifth\n|\nthird\n|\n#123 fix\n\nwhy\n|");
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
  EXPECT_EQ(call("cleanup_stale_interactive_rebase_plan_state", {{"path", repo().string()}}),
            json());
}

TEST_F(InteractiveRebaseKill, TheCleanUpTakesAwayWhatARebaseThatNeverBeganLeft) {
  const std::string start = id("HEAD");
  json items = json::array({
      {{"commit", id("main~3")}, {"action", "reword"}, {"message", "second again"}},
      {{"commit", id("main~2")}, {"action", "drop"}, {"message", nullptr}},
      {{"commit", id("main~1")}, {"action", "pick"}, {"message", nullptr}},
      {{"commit", id("main")}, {"action", "pick"}, {"message", nullptr}},
  });
  // Killed while git asks the pre-rebase hook, after the state and the safety ref were written.
  kill_backend_inside("pre-rebase", "true", todo_arguments(items));
  // Git makes this directory once the rebase proper starts, so here git itself has nothing to
  // continue or abort.
  EXPECT_FALSE(fs::exists(repo() / ".git" / "rebase-merge"));
  EXPECT_TRUE(fs::exists(state_file()));
  // The line is id, type, tab and ref name. Comparing the whole output also shows that this is the
  // only ref under the prefix and that it keeps the old tip.
  EXPECT_EQ(safety_refs(), start + " commit\trefs/vellumark/rebase-backups/main");

  EXPECT_EQ(call("cleanup_stale_interactive_rebase_plan_state", {{"path", repo().string()}}),
            json());
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
  EXPECT_EQ(id("HEAD"), start);
  // The plan runs again as if nothing had happened.
  json result = call("execute_interactive_rebase_todo", todo_arguments(items));
  EXPECT_EQ(result["repository"]["repositoryState"], "clean") << result.dump();
  EXPECT_EQ(git({"log", "--format=%s", "main"}), "fifth\nfourth\nsecond again\nfirst");
}

}  // namespace
}  // namespace vellumark
