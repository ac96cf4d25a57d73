/*
 * Runs git through the tracked entry points and checks that the returned text, the operation log
 * and the cancellation registry agree. The fixture gives each test its own HOME, repository folder
 * and log file. Some tests use real git; the others put a recording script in its place through
 * VELLUMARK_GIT and read back the arguments and environment it saw. A tracked run blocks its
 * caller, so tests that look at or cancel a run in progress do so from a second thread, which
 * finds the run by its pending log entry.
 */
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "git_command/git_operation_registry.h"
#include "git_command/operation_log.h"
#include "git_command/ssh/ssh_environment.h"
#include "git_command/tracked_git_operation.h"
#include "git_test_support.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
using testing::captured_variable;
using testing::read_file;
using testing::ScopedEnvironment;
using testing::split_nul;
using testing::TempDir;

// Returns the first entry not yet completed. There is none before a run has been logged or after
// it has ended, so callers on another thread must poll.
std::optional<GitOperationLogEntry> pending_entry(const std::filesystem::path& repository) {
  for (const GitOperationLogEntry& entry : read_git_operation_log(repository)) {
    if (!entry.completed) return entry;
  }
  return std::nullopt;
}

class TrackedGitOperation : public ::testing::Test {
 protected:
  // The log's writer must be done with the file before the folder goes.
  void TearDown() override { flush_git_operation_log(); }
  // The repository is just an empty folder at this point, which is enough for the fake git; tests
  // that run real git turn it into a repository first. The log file does not exist yet, and
  // loading it must still succeed.
  void SetUp() override {
    std::filesystem::create_directories(repo());
    ASSERT_TRUE(load_git_operation_log(work_ / "data" / "git-operation-log.json"));
  }
  std::filesystem::path repo() const { return work_ / "repo"; }
  // The text in "then" is shell code for the script to run. Calling this again within a test
  // replaces the earlier script and its variable.
  void use_fake_git(const std::string& then) {
    git_.emplace("VELLUMARK_GIT",
                 testing::write_recording_git(fake_.path(), "git version 2.40.0", then).string());
  }
  std::optional<std::string> captured(const std::string& name) const {
    return captured_variable(fake_ / "env", name);
  }

  // Declaration order matters: each folder precedes the variables made from its path, and git_
  // comes last so that it is destroyed before the folder its script lives in.
  TempDir home_;
  ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  ScopedEnvironment xdg_variable_{"XDG_CONFIG_HOME", (home_ / ".config").string()};
  TempDir fake_;
  TempDir work_;
  std::optional<ScopedEnvironment> git_;
};

// A local bare repository as the remote, over a file:// URL.
TEST_F(TrackedGitOperation, UserFetchFromALocalRemote) {
  TempDir remote_work;
  testing::make_repository(remote_work / "source");
  testing::shell("git clone -q --bare " + testing::quoted(remote_work / "source") + " " +
                 testing::quoted(remote_work / "remote.git"));
  testing::make_repository(repo());
  testing::shell("git -C " + testing::quoted(repo()) + " remote add origin file://" +
                 (remote_work / "remote.git").string());
  auto result = run_tracked_git_operation(repo(), {"fetch", "--progress", "origin"}, false);
  ASSERT_TRUE(result) << result.error().text();
  // Git reports new branches on standard error, so the reply must carry more than standard output.
  EXPECT_NE(result->find("[new branch]"), std::string::npos) << *result;
  auto entries = read_git_operation_log(repo());
  // One user action makes one entry, whatever other git commands the run needs along the way.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].command, "git fetch --progress origin");
  EXPECT_TRUE(entries[0].succeeded);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_FALSE(entries[0].automatic);
  EXPECT_EQ(entries[0].output, *result);
}

// ssh ends its own lines with "\r\n": they are lines, not redraws, in the reply and the log.
TEST_F(TrackedGitOperation, SshsOwnErrorLinesReachTheTextAndTheLog) {
  testing::make_repository(repo());
  testing::write_script(fake_ / "ssh",
                        "printf 'Warning: no such identity\\r\\n' >&2\n"
                        "printf 'git@example.invalid: Permission denied (publickey).\\r\\n' >&2\n"
                        "exit 255\n");
  ScopedEnvironment users_ssh("GIT_SSH_COMMAND", (fake_ / "ssh").string());
  auto result =
      run_tracked_git_operation(repo(), {"fetch", "ssh://git@example.invalid/app.git"}, false);
  ASSERT_FALSE(result);
  // The carriage returns are gone and both ssh lines are kept; taken as redraws, they would have
  // been overwritten. The blank line git prints before "Please make sure" is left out as well.
  EXPECT_EQ(result.error().text(),
            "Git failed: Warning: no such identity\n"
            "git@example.invalid: Permission denied (publickey).\n"
            "fatal: Could not read from remote repository.\n"
            "Please make sure you have the correct access rights\n"
            "and the repository exists.");
  EXPECT_EQ(result.error().git_failure(), GitFailure::Authentication);
  EXPECT_EQ(read_git_operation_log(repo()).back().output, result.error().text());
}

TEST_F(TrackedGitOperation, AutomaticRunsCannotPrompt) {
  ScopedEnvironment users_ssh("GIT_SSH_COMMAND", "ssh -o BatchMode=yes");
  // In the script "$$" is the shell's own process number, so the link read here shows what git was
  // given as standard input.
  use_fake_git("readlink /proc/$$/fd/0 > " + testing::quoted(fake_ / "stdin") + "\n");
  ASSERT_TRUE(run_tracked_git_operation(repo(), {"status"}, true));
  // The record is that of the last git started, which is the tracked command itself.
  std::vector<std::string> argv = split_nul(read_file(fake_ / "argv"));
  // The configuration's programs are pinned off: an automatic run runs none of them.
  EXPECT_EQ(argv,
            (std::vector<std::string>{
                "-c", "safe.directory=" + repo().string(), "-C", repo().string(), "-c",
                "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c",
                "protocol.ext.allow=never", "-c", "fetch.recurseSubmodules=false", "-c",
                "submodule.recurse=false", "-c", "core.alternateRefsCommand=true", "status"}));
  EXPECT_EQ(captured("GIT_PROXY_COMMAND"), "");
  // Anything that tries to read an answer from standard input gets end of file at once instead of
  // waiting.
  EXPECT_EQ(read_file(fake_ / "stdin"), "/dev/null\n");
  // Git, the credential manager and the askpass programs each have a switch of their own, so
  // turning off one does not silence the others.
  const std::pair<const char*, const char*> expected[] = {
      {"GIT_TERMINAL_PROMPT", "0"},
      {"GCM_INTERACTIVE", "Never"},
      {"GCM_GUI_PROMPT", "0"},
      {"SSH_ASKPASS_REQUIRE", "never"},
      {"GIT_ASKPASS", ""},
      {"SSH_ASKPASS", ""},
      {"VELLUMARK_SSH_AUTOMATIC", "1"},
      {"VELLUMARK_ORIGINAL_SSH_COMMAND", "ssh -o BatchMode=yes"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(captured(name), value) << name;
  // The SSH wrapper keeps whatever SSH program runs from prompting.
  EXPECT_TRUE(captured("GIT_SSH_COMMAND")->ends_with(" --vellumark-git-ssh"));
  // The wrapper is told to use the same git as the run, here the fake one.
  EXPECT_EQ(captured("VELLUMARK_SSH_GIT"), (fake_ / "git").string());
  EXPECT_EQ(captured("GIT_OPTIONAL_LOCKS"), std::nullopt) << "no status rule for tracked runs";
  ASSERT_EQ(read_git_operation_log(repo()).size(), 1u);
  EXPECT_TRUE(read_git_operation_log(repo())[0].automatic);

  // A user-started run keeps the user's own SSH setup and may prompt.
  ASSERT_TRUE(run_tracked_git_operation(repo(), {"fetch"}, false));
  // No key is selected, so the interactive run leaves GIT_SSH_COMMAND exactly as the user set it.
  EXPECT_EQ(captured("GIT_SSH_COMMAND"), "ssh -o BatchMode=yes");
  EXPECT_EQ(captured("GIT_TERMINAL_PROMPT"), std::nullopt);
  EXPECT_EQ(captured("VELLUMARK_SSH_AUTOMATIC"), std::nullopt);
}

TEST_F(TrackedGitOperation, AutomaticRunsTimeOut) {
  // The configuration reads that come first answer at once; the fetch hangs.
  use_fake_git(
      "case \" $* \" in *\" config \"*) exit 1;; esac\necho 'Fetching origin' >&2\nexec sleep "
      "30\n");
  // The real limit is shortened to keep the test quick. The message is a fixed text and still
  // speaks of 5 minutes.
  TrackedRunTiming timing;
  timing.automatic_time_limit = 300ms;
  timing.kill_grace = 200ms;
  auto started = std::chrono::steady_clock::now();
  auto result = run_tracked_git_operation(repo(), {"fetch", "origin"}, true, timing);
  // Far less than the script's 30 seconds, so the run was ended and not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(result);
  // The reason comes first, followed by whatever git had printed up to then.
  EXPECT_EQ(result.error().text(),
            "Git failed: Automatic Git operation timed out after 5 minutes.\nFetching origin");
  auto entry = read_git_operation_log(repo()).back();
  EXPECT_TRUE(entry.completed);
  EXPECT_FALSE(entry.succeeded);
  EXPECT_EQ(entry.output, result.error().text());
  // Ties the fixed wording to the default: 300 seconds are the 5 minutes the message names.
  // Changing one means changing the other.
  EXPECT_EQ(TrackedRunTiming{}.automatic_time_limit, std::chrono::seconds(300));

  // The same limit does not apply to what the user started.
  use_fake_git("sleep 0.6\necho done\n");
  auto user = run_tracked_git_operation(repo(), {"fetch", "origin"}, false, timing);
  ASSERT_TRUE(user) << user.error().text();
  EXPECT_EQ(*user, "done");
}

TEST_F(TrackedGitOperation, ProgressReplacesThePendingOutput) {
  // Each redraw stays for 0.4 seconds, long enough for a watcher that looks about every 20 ms to
  // see it.
  use_fake_git(
      "printf '\\rReceiving objects:  10%%' >&2; sleep 0.4\n"
      "printf '\\rReceiving objects:  60%%' >&2; sleep 0.4\n"
      "printf '\\rReceiving objects: 100%%, done.\\n' >&2; sleep 0.4\n"
      "echo 'Already up to date.'\n");
  std::atomic<bool> done{false};
  // The set and the time below are touched by the watcher alone until it is joined, so they need
  // no lock; only the flag is shared while both threads run.
  std::set<std::string> seen;
  std::optional<std::chrono::steady_clock::duration> first_update;
  auto started = std::chrono::steady_clock::now();
  std::thread watcher([&] {
    while (!done) {
      if (auto entry = pending_entry(repo())) {
        // Only the first text that is not empty is timed; the entry exists earlier with no output.
        if (!entry->output.empty() && !first_update) {
          first_update = std::chrono::steady_clock::now() - started;
        }
        seen.insert(entry->output);
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  auto result = run_tracked_git_operation(repo(), {"pull"}, false);
  // The flag must be set before the join, or the watcher would loop for ever.
  done = true;
  watcher.join();
  ASSERT_TRUE(result);
  // Standard output comes first and standard error after it, and of a redrawn line only the final
  // state remains.
  EXPECT_EQ(*result, "Already up to date.\nReceiving objects: 100%, done.");
  EXPECT_TRUE(seen.count("Receiving objects:  10%")) << "progress text while the line is redrawn";
  EXPECT_TRUE(seen.count("Receiving objects: 100%, done."));
  ASSERT_TRUE(first_update);
  // The script prints immediately, yet the log shows nothing for the first 250 ms: output is
  // passed on at intervals and not with each read.
  EXPECT_GE(*first_update, 250ms);
  EXPECT_EQ(read_git_operation_log(repo()).back().output, *result);
}

// The repository does not exist yet, so the command has neither "-C" nor "safe.directory". The
// destination is added as the last argument.
TEST_F(TrackedGitOperation, CloneHasNoRepositoryArgumentsAndLogsTheDestination) {
  use_fake_git("");
  // The blank in the name tells the two forms apart: git gets the path as one plain argument,
  // while the logged command shows it in quotes.
  std::filesystem::path destination = work_ / "clone dest";
  ASSERT_TRUE(run_tracked_git_clone(destination, {"clone", "--progress", "--", "file:///x"},
                                    destination, false));
  EXPECT_EQ(split_nul(read_file(fake_ / "argv")),
            (std::vector<std::string>{"-c", "core.fsmonitor=false", "clone", "--progress", "--",
                                      "file:///x", destination.string()}));
  auto entries = read_git_operation_log(destination);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].command, "git clone --progress -- file:///x '" + destination.string() + "'");
}

TEST_F(TrackedGitOperation, AFailedLogWriteLeavesTheRunCancellable) {
  // A file where the log's parent folder should be makes every write fail, even for root. Loading
  // still succeeds, and entries must be kept in memory so that the run can be found and cancelled.
  testing::write_file(work_ / "broken", "a file where the data folder should be");
  ASSERT_TRUE(load_git_operation_log(work_ / "broken" / "git-operation-log.json"));
  // The marker file is made after "working" is printed, so once it exists the output is on its
  // way.
  use_fake_git("echo working >&2\ntouch " + testing::quoted(fake_ / "started") +
               "\nexec sleep 30\n");
  ::testing::internal::CaptureStderr();
  std::thread canceller([&] {
    // Gives up after 500 rounds of 10 ms, about 5 seconds. The run then ends by itself after its
    // sleep, so a failure shows up as a failed check and not as a hang.
    for (int i = 0; i < 500; ++i) {
      auto entry = pending_entry(repo());
      if (entry && std::filesystem::exists(fake_ / "started")) {
        // Give the run one pass to read what git printed.
        std::this_thread::sleep_for(100ms);
        // The id is known only from the log entry, since the run has not returned yet.
        EXPECT_TRUE(cancel_registered_git_operation(repo(), entry->id));
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  });
  auto result = run_tracked_git_operation(repo(), {"fetch"}, false);
  canceller.join();
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result);
  // Cancelling keeps what git had printed, below the reason, just as a timeout does.
  EXPECT_EQ(result.error().text(), "Git failed: Git operation cancelled.\nworking");
  auto entry = read_git_operation_log(repo()).back();
  EXPECT_TRUE(entry.completed);
  EXPECT_EQ(entry.output, result.error().text());
  EXPECT_FALSE(cancel_registered_git_operation(repo(), entry.id)) << "it has ended";
}

// Paths are compared as plain text: a trailing slash or another case names a different path.
// Cancelling by path reaches operations registered under it, while cancelling by id needs both
// path and id to match.
TEST(GitOperationRegistry, PathsAreExactTexts) {
  register_git_operation("/work/app", 1);
  register_git_operation("/work/app", 2);
  register_git_operation("/work/other", 3);
  EXPECT_FALSE(cancel_registered_git_operation("/work/app", 9));
  EXPECT_FALSE(cancel_git_operations_for_path("/work/app/"));
  EXPECT_FALSE(cancel_git_operations_for_path("/WORK/app"));
  EXPECT_TRUE(cancel_git_operations_for_path("/work/app"));
  // Same path and id as before, so this takes the place of the earlier registration, and a
  // cancellation aimed at the old one must not carry over.
  CancellationFlag replaced = register_git_operation("/work/other", 3);
  EXPECT_FALSE(replaced->load()) << "registering again gives a fresh flag";
  EXPECT_TRUE(cancel_registered_git_operation("/work/other", 3));
  // The registry and the holder share one flag, which is how a cancel call reaches a running
  // operation.
  EXPECT_TRUE(replaced->load());
  // The registry belongs to the whole process, so the test removes what it registered. Ids 1 and 2
  // are under one path and 3 is under the other.
  for (std::uint64_t id : {1, 2, 3}) {
    unregister_git_operation(id == 3 ? "/work/other" : "/work/app", id);
  }
  EXPECT_FALSE(cancel_git_operations_for_path("/work/app"));
}

}  // namespace
}  // namespace vellumark
