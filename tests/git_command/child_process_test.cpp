#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "git_command/background_command.h"
#include "git_command/stop_child_process.h"
#include "git_test_support.h"
#include "platform/child_run.h"
#include "support/scoped_variable.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
using platform::ChildCommand;
using platform::ChildEnding;
using platform::ChildInput;
using platform::ChildRunOptions;
using platform::run_child;
using testing::read_file;
using testing::TempDir;

ChildCommand sh(const std::string& script) {
  ChildCommand command("/bin/sh");
  command.arg("-c").arg(script);
  return command;
}

// A parent that leaks a descriptor and ignores SIGPIPE, as the application does.
TEST(ChildProcess, ChildSeesOnlyStandardStreamsNoTerminalAndDefaultSigpipe) {
  int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec on purpose
  ASSERT_GE(leaked, 3);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);

  auto run =
      run_child(sh("ls /proc/$$/fd; echo stat; cat /proc/$$/stat; echo sig;"
                   " grep SigIgn /proc/$$/status"));
  ::sigaction(SIGPIPE, &before, nullptr);
  ::close(leaked);
  ASSERT_TRUE(run) << run.error().error_number;
  ASSERT_TRUE(run->status.success()) << run->stderr_bytes;

  std::string out = run->stdout_bytes;
  std::string fds = out.substr(0, out.find("stat\n"));
  // ls itself holds one descriptor for the folder it reads, above 2.
  EXPECT_EQ(fds.substr(0, 6), "0\n1\n2\n") << fds;
  EXPECT_LE(std::count(fds.begin(), fds.end(), '\n'), 4) << fds;

  // pid (comm) state ppid pgrp session tty_nr ...
  std::string stat = out.substr(out.find("stat\n") + 5);
  stat = stat.substr(stat.rfind(')') + 2);
  std::istringstream fields(stat);
  std::string state, ppid, pgrp, session, tty;
  fields >> state >> ppid >> pgrp >> session >> tty;
  std::string pid = out.substr(out.find("stat\n") + 5);
  pid = pid.substr(0, pid.find(' '));
  EXPECT_EQ(tty, "0") << "the child has a controlling terminal";
  EXPECT_EQ(session, pid) << "the child leads a session of its own";
  EXPECT_EQ(pgrp, pid) << "the child leads a process group of its own";

  std::string ignored = out.substr(out.find("SigIgn:") + 7);
  std::uint64_t mask = std::stoull(ignored, nullptr, 16);
  EXPECT_EQ(mask & (1u << (SIGPIPE - 1)), 0u) << "SIGPIPE is still ignored in the child";
}

TEST(ChildProcess, ExitCodesSignalsAndStartFailures) {
  struct Case {
    const char* script;
    int code;
    int signal;
  };
  const Case cases[] = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},
      {"kill -TERM $$", 128 + SIGTERM, SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL, SIGKILL},
      {"exit 0 & kill -SEGV $$", 128 + SIGSEGV, SIGSEGV},
  };
  for (const Case& c : cases) {
    auto run = run_child(sh(c.script));
    ASSERT_TRUE(run) << c.script;
    EXPECT_EQ(run->status.code, c.code) << c.script;
    EXPECT_EQ(run->status.signal, c.signal) << c.script;
    EXPECT_EQ(run->status.success(), c.code == 0) << c.script;
  }

  auto missing = run_child(ChildCommand("/nonexistent/program"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().stage, platform::ChildRunError::Stage::Start);
  EXPECT_EQ(missing.error().error_number, ENOENT);
}

TEST(ChildProcess, EnvironmentChangesAndWorkingFolder) {
  TempDir folder;
  testing::ScopedVariable inherited("VELLUMARK_TEST_INHERITED", "kept");
  testing::ScopedVariable removed("VELLUMARK_TEST_REMOVED", "gone");
  ChildCommand command =
      sh("pwd; echo \"$VELLUMARK_TEST_INHERITED|${VELLUMARK_TEST_REMOVED-unset}|"
         "$VELLUMARK_TEST_SET\"");
  command.set_env("VELLUMARK_TEST_SET", "first").set_env("VELLUMARK_TEST_SET", "second");
  command.remove_env("VELLUMARK_TEST_REMOVED");
  command.current_dir(folder.path());
  EXPECT_EQ(command.environment_value("VELLUMARK_TEST_SET"), "second");
  EXPECT_EQ(command.environment_value("VELLUMARK_TEST_REMOVED"), std::nullopt);
  EXPECT_EQ(command.environment_value("VELLUMARK_TEST_INHERITED"), "kept");
  auto run = run_child(command);
  inherited.restore();
  removed.restore();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->stdout_bytes,
            std::filesystem::canonical(folder.path()).string() + "\nkept|unset|second\n");
}

TEST(ChildProcess, LargeOutputAndInputNeverDeadlock) {
  // 16 MiB on standard error alone, with nothing on standard output.
  auto errors = run_child(sh("head -c 16777216 /dev/zero >&2"));
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->stderr_bytes.size(), 16u << 20);
  EXPECT_TRUE(errors->stdout_bytes.empty());

  // Input of several MiB is written while the child echoes it back on both streams.
  std::string input;
  for (int i = 0; input.size() < (6u << 20); ++i) input += "line " + std::to_string(i) + "\n";
  ChildCommand echo = sh("tee /dev/stderr");
  echo.stdin_from(ChildInput::Pipe);
  ChildRunOptions options;
  options.input = input;
  auto echoed = run_child(echo, options);
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->stdout_bytes, input);
  EXPECT_EQ(echoed->stderr_bytes, input);

  // Read in gathered pieces into a sink, the same bytes arrive whole and in order.
  std::string gathered;
  platform::ChildStdoutSink sink;
  sink.take = [&](std::string_view bytes) {
    gathered.append(bytes);
    return true;
  };
  options.stdout_sink = &sink;
  options.gather_output = std::chrono::microseconds(500);
  auto echoed_gathered = run_child(echo, options);
  ASSERT_TRUE(echoed_gathered);
  EXPECT_EQ(gathered, input);
  EXPECT_EQ(echoed_gathered->stderr_bytes, input);
}

// The child's own account of why it stopped reading is the result, and the broken pipe
// never reaches this process as a signal.
TEST(ChildProcess, InputToAChildThatStopsReadingEndsTheInputOnly) {
  ChildCommand closes = sh("head -c 10 >/dev/null; exec 0<&-; echo 'refused the rest' >&2; exit 4");
  closes.stdin_from(ChildInput::Pipe);
  std::string input(4u << 20, 'x');
  ChildRunOptions options;
  options.input = input;
  auto run = run_child(closes, options);
  ASSERT_TRUE(run) << run.error().error_number;
  EXPECT_EQ(run->status.code, 4);
  EXPECT_EQ(run->stderr_bytes, "refused the rest\n");
}

TEST(ChildProcess, OutputLimitKeepsTheStartAndMarksTheStream) {
  ChildRunOptions options;
  options.output_limit = 10;
  auto run = run_child(sh("printf 0123456789abcdef; printf short >&2"), options);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->stdout_bytes, "0123456789");
  EXPECT_TRUE(run->stdout_truncated);
  EXPECT_EQ(run->stderr_bytes, "short");
  EXPECT_FALSE(run->stderr_truncated);
}

// A tree whose members ignore SIGTERM: only the SIGKILL after the grace period ends them.
TEST(ChildProcess, CancellationEndsTheWholeTree) {
  TempDir folder;
  std::string pids = testing::quoted(folder / "pids");
  ChildCommand tree = sh("trap '' TERM; (trap '' TERM; sleep 300 & echo $! >> " + pids +
                         "; wait) & echo $! >> " + pids + "; echo started; wait");
  std::atomic<bool> cancel{false};
  ChildRunOptions options;
  options.cancel_requested = [&] { return cancel.load(); };
  options.kill_grace = 300ms;
  std::thread canceller([&] {
    while (read_file(folder / "pids").find('\n', read_file(folder / "pids").find('\n') + 1) ==
           std::string::npos) {
      std::this_thread::sleep_for(10ms);
    }
    cancel = true;
  });
  auto started = std::chrono::steady_clock::now();
  auto run = run_child(tree, options);
  canceller.join();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->ending, ChildEnding::Cancelled);
  EXPECT_FALSE(run->status.success());
  EXPECT_EQ(run->stdout_bytes, "started\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  std::istringstream listed(read_file(folder / "pids"));
  for (pid_t pid; listed >> pid;) {
    for (int i = 0; i < 100 && testing::process_alive(pid); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(testing::process_alive(pid)) << pid;
  }
}

TEST(ChildProcess, TimeLimitAndTicks) {
  ChildRunOptions options;
  options.time_limit = 200ms;
  options.tick_interval = 20ms;
  int ticks = 0;
  std::string seen;
  options.on_tick = [&](const platform::ChildProgress& progress) {
    ++ticks;
    seen = progress.stdout_bytes;
  };
  auto started = std::chrono::steady_clock::now();
  auto run = run_child(sh("echo waiting; exec sleep 30"), options);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(run);
  EXPECT_EQ(run->ending, ChildEnding::TimedOut);
  EXPECT_EQ(run->status.signal, SIGTERM);
  EXPECT_GE(took, 200ms);
  EXPECT_LT(took, 3s);
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(seen, "waiting\n");
}

// A descendant that keeps the output pipe open does not hold the caller past the drain bound.
TEST(ChildProcess, LingeringDescendantDoesNotHoldTheRun) {
  ChildRunOptions options;
  options.drain_after_exit = 200ms;
  auto started = std::chrono::steady_clock::now();
  auto run = run_child(sh("sleep 5 & echo done"), options);
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->status.success());
  EXPECT_EQ(run->stdout_bytes, "done\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(ChildProcess, DroppingARunningChildEndsItsTree) {
  TempDir folder;
  pid_t pid;
  {
    auto child = platform::Child::spawn(sh("trap '' TERM; exec sleep 300"));
    ASSERT_TRUE(child);
    pid = child->pid();
    EXPECT_TRUE(testing::process_alive(pid));
    auto ended = child->has_ended();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(*ended);
  }
  EXPECT_FALSE(testing::process_alive(pid));
}

TEST(ChildProcess, StoppingASharedChild) {
  std::mutex lock;
  auto ended = platform::Child::spawn(sh("exit 0"));
  ASSERT_TRUE(ended);
  ASSERT_TRUE(ended->wait());
  EXPECT_TRUE(stop_child_process(lock, *ended, "agent process"));
  EXPECT_EQ(ended->status()->code, 0) << "an ended child is left as it was";

  auto running = platform::Child::spawn(sh("exec sleep 300"));
  ASSERT_TRUE(running);
  pid_t pid = running->pid();
  EXPECT_TRUE(stop_child_process(lock, *running, "agent process"));
  EXPECT_TRUE(running->reaped());
  EXPECT_FALSE(testing::process_alive(pid));
}

TEST(ChildProcess, BackgroundCommandsFindBareNamesOnTheToolSearchPath) {
  testing::ScopedEnvironment path("PATH", "/usr/bin:/bin");
  platform::ChildCommand found = background_command("sh");
  EXPECT_TRUE(found.program().is_absolute()) << found.program();
  platform::ChildCommand missing = background_command("vellumark-no-such-program");
  EXPECT_EQ(missing.program(), "vellumark-no-such-program");
  auto run = run_child(missing);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().error_number, ENOENT);
  EXPECT_EQ(background_command_detail("/usr/bin/git"), "program=\"git\"");
  EXPECT_EQ(background_command_detail("/opt/we\"ird\\\n"), "program=\"we\\\"ird\\\\\\n\"");
}

}  // namespace
}  // namespace vellumark
