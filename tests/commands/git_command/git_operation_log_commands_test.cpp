/*
 * Tests the handlers that query, clear and cancel entries of the git operation log by calling them
 * in this process and comparing the text they answer. The fixture sends git's user settings to one
 * temporary folder and loads the log from a file in another, because the log belongs to the
 * process and not to a test object. Entries get there either directly, through
 * append_git_operation_log_entry, or from a real tracked fetch on a second thread. What the
 * handlers answer is checked against read_git_operation_log, and the log has to be loaded before a
 * test and flushed after it.
 */
#include <thread>

#include <gtest/gtest.h>

#include "commands/git_command/git_operation_log_commands.h"
#include "commands/handler_call_support.h"
#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "git_command/tracked_git_operation.h"
#include "records/command_payload.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::ScopedEnvironment;
using testing::TempDir;

CommandOutcome call_log_command(std::string_view name, const std::string& json) {
  return testing::call_handler(git_operation_log_commands(), name, json);
}

// The path is pasted in unescaped, so it must hold no quote, backslash or control character.
std::string path_argument(const std::filesystem::path& path) {
  return "{\"path\": \"" + path.string() + "\"}";
}

class GitOperationLogCommands : public ::testing::Test {
 protected:
  // The log's writer must be done with the file before the folder goes.
  void TearDown() override { flush_git_operation_log(); }
  // The test creates neither the data folder nor the file, so loading a log that does not exist
  // yet has to succeed.
  void SetUp() override {
    ASSERT_TRUE(load_git_operation_log(work_ / "data" / "git-operation-log.json"));
  }
  std::filesystem::path repo() const { return work_ / "repo"; }

  // Must stay above the two variables, whose initialisers read its path.
  TempDir home_;
  ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  ScopedEnvironment xdg_variable_{"XDG_CONFIG_HOME", (home_ / ".config").string()};
  TempDir work_;
};

// A user-started fetch whose ssh (a grandchild of git) hangs and ignores SIGTERM.
TEST_F(GitOperationLogCommands, CancellingAHangingFetchEndsTheWholeTree) {
  testing::make_repository(repo());
  std::filesystem::path ssh = work_ / "fake-ssh";
  // The shell ignores SIGTERM, and an ignored signal stays ignored in the programs it starts, so
  // the sleep survives a SIGTERM as well. sleep.pid is written last, which makes its existence the
  // sign that both processes are running.
  testing::write_script(ssh, "trap '' TERM\necho $$ > " + testing::quoted(work_ / "ssh.pid") +
                                 "\necho 'fake ssh: connecting' >&2\nsleep 300 &\necho $! > " +
                                 testing::quoted(work_ / "sleep.pid") + "\nwait\n");
  // The ssh.variant setting stops git from working out the kind of ssh itself: for an unfamiliar
  // program name it would first run the script with -G, and that probe would hang too.
  testing::shell("git -C " + testing::quoted(repo()) +
                 " remote add origin ssh://example.invalid/repo.git && git -C " +
                 testing::quoted(repo()) + " config core.sshCommand " + testing::quoted(ssh) +
                 " && git -C " + testing::quoted(repo()) + " config ssh.variant ssh");

  // Starts as an error because it needs some value before the thread sets it. The main thread
  // reads it only after join(), so the two never touch it at once.
  Result<std::string> result = std::unexpected(AppError::git_failed("not run"));
  std::thread fetch([&] {
    result = run_tracked_git_operation(repo(), {"fetch", "origin"}, false);
  });
  std::optional<std::uint64_t> id;
  // Waits up to about ten seconds (1000 rounds of 10 ms). The entry alone is not enough to go on:
  // a cancel sent before sleep.pid exists could miss the grandchildren this test is about.
  for (int i = 0; i < 1000 && !id; ++i) {
    if (std::filesystem::exists(work_ / "sleep.pid")) {
      for (const GitOperationLogEntry& entry : read_git_operation_log(repo())) {
        if (!entry.completed) id = entry.id;
      }
    }
    if (!id) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(id) << "the fetch never reached its ssh";
  std::this_thread::sleep_for(100ms);
  std::string cancel =
      "{\"path\": \"" + repo().string() + "\", \"id\": " + std::to_string(*id) + "}";
  EXPECT_EQ(call_log_command("cancel_git_operation", cancel), "true");
  fetch.join();

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().starts_with("Git failed: Git operation cancelled.\n"))
      << result.error().text();
  EXPECT_NE(result.error().text().find("fake ssh: connecting"), std::string::npos);
  // A killed process can remain visible for a moment, so each pid gets up to a second (100 rounds
  // of 10 ms) to vanish.
  for (const char* file : {"ssh.pid", "sleep.pid"}) {
    pid_t pid = std::stoi(read_file(work_ / file));
    for (int i = 0; i < 100 && testing::process_alive(pid); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(testing::process_alive(pid)) << file << " " << pid;
  }
  // Searches by the script's path, so a copy whose pid was not recorded would be found too.
  EXPECT_FALSE(testing::any_process_with_marker(ssh.string()));

  auto entries = read_git_operation_log(repo());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_FALSE(entries[0].succeeded);
  // The log keeps the same text the caller received, cancellation line included.
  EXPECT_EQ(entries[0].output, result.error().text());
  // The operation has ended: nothing is registered any more.
  EXPECT_EQ(call_log_command("cancel_git_operation", cancel), "false");
}

TEST_F(GitOperationLogCommands, QueryAndClear) {
  // The argument with a space shows the quoting: it is logged as 'a b', so the command line can be
  // read back unambiguously. The entry for the other folder must stay out of the listing and
  // survive the clear.
  append_git_operation_log_entry(repo(), {"commit", "-m", "a b"}, true, "done", false);
  append_git_operation_log_entry(work_ / "other", {"status"}, true, "", false);
  auto listed = call_log_command("query_git_operation_log", path_argument(repo()));
  ASSERT_TRUE(listed);
  // The finishing time comes from the clock, so it is read back and put into the expected text.
  std::string finished_at = std::to_string(read_git_operation_log(repo())[0].finished_at);
  EXPECT_EQ(*listed, "[{\"id\":1,\"repositoryPath\":\"" + repo().string() +
                         "\",\"command\":\"git commit -m 'a b'\",\"succeeded\":true,"
                         "\"output\":\"done\",\"finishedAt\":" +
                         finished_at + ",\"automatic\":false,\"completed\":true}]");
  EXPECT_EQ(call_log_command("clear_git_operation_log", path_argument(repo())), "null");
  EXPECT_EQ(call_log_command("query_git_operation_log", path_argument(repo())), "[]");
  EXPECT_EQ(read_git_operation_log(work_ / "other").size(), 1u);
  EXPECT_EQ(call_log_command("query_git_operation_log", path_argument(work_ / "never")), "[]");

  // A clear that cannot write answers the write's error.
  testing::write_file(work_ / "blocked", "a file where the data folder should be");
  // The parent of the log file is now a regular file. Loading still answers true, and the trouble
  // shows only when the clear tries to write.
  ASSERT_TRUE(load_git_operation_log(work_ / "blocked" / "git-operation-log.json"));
  EXPECT_EQ(call_log_command("clear_git_operation_log", path_argument(repo())),
            std::unexpected((work_ / "blocked" / "git-operation-log.json").string() +
                            ": Not a directory (os error 20)"));
}

TEST_F(GitOperationLogCommands, ArgumentsAreReadFirst) {
  struct Case {
    const char* command;
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"cancel_git_operation", R"({"path": "/r"})",
       "invalid args `id` for command `cancel_git_operation`: command cancel_git_operation "
       "missing required key id"},
      {"cancel_git_operation", R"({"path": "/r", "id": -1})",
       "invalid args `id` for command `cancel_git_operation`: invalid value: integer `-1`, "
       "expected u64"},
      {"cancel_git_operation", R"({"id": 1})",
       "invalid args `path` for command `cancel_git_operation`: command cancel_git_operation "
       "missing required key path"},
      {"query_git_operation_log", R"({"path": 3})",
       "invalid args `path` for command `query_git_operation_log`: invalid type: integer `3`, "
       "expected a string"},
      {"clear_git_operation_log", R"({})",
       "invalid args `path` for command `clear_git_operation_log`: command "
       "clear_git_operation_log missing required key path"},
  };
  // The folder /r needs no repository, as these calls fail while their arguments are being read.
  for (const Case& c : cases)
    EXPECT_EQ(call_log_command(c.command, c.json), std::unexpected(c.message));
  // With readable arguments, an id that is not running is answered with false and is not an error.
  EXPECT_EQ(call_log_command("cancel_git_operation", R"({"path": "/r", "id": 77})"), "false");
}

}  // namespace
}  // namespace vellumark
