// Children end with the program: the table of child groups, ending them all, and what a whole
// program does with them when it is signalled or killed outright (child_lifetime_probe).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/child_groups.h"
#include "platform/child_process.h"
#include "support/processes.h"
#include "support/run_program.h"

namespace vellumark::platform {
namespace {

using namespace std::chrono_literals;

// Standard output is left as the command sets it by default. first_line() depends on that default
// being a pipe.
ChildCommand sh(const std::string& script) {
  ChildCommand command("/bin/sh");
  command.arg("-c").arg(script).stderr_to(ChildOutput::Null);
  return command;
}

// A shell that ends on SIGTERM with, in its group, a sleep that ignores SIGTERM.
constexpr const char* kStubbornTree = "(trap '' TERM; exec sleep 300) & echo \"$$ $!\"; wait";

// Extraction stops at the first word that is not a number, so a malformed line gives a shorter
// list instead of an error: "120 121" gives {120, 121}, an empty line gives {}. Callers check the
// size before they index.
std::vector<pid_t> pids_in(const std::string& line) {
  std::istringstream words(line);
  std::vector<pid_t> pids;
  for (pid_t pid; words >> pid;) pids.push_back(pid);
  return pids;
}

// Reads one byte at a time so that nothing after the line feed is taken from the pipe. End of
// output or a read error also ends the loop, and the part read so far is returned.
std::string first_line(Child& child) {
  std::string line;
  char byte;
  while (::read(child.stdout_pipe().get(), &byte, 1) == 1 && byte != '\n') line += byte;
  return line;
}

TEST(ChildGroups, AChildLeavesTheTableWhenItIsReapedHoweverThatHappens) {
  // Every later count is compared with this one, so groups already in the table do not disturb the
  // test.
  std::size_t before = live_child_groups();
  struct Case {
    const char* how;
    void (*end)(Child&);
  };
  const Case cases[] = {
      {"wait", [](Child& child) { (void)child.wait(); }},
      {"try_wait",
       [](Child& child) {
         // value_or() folds a failed try_wait() into "not ended yet", so the loop is left only
         // when an exit status has come back.
         while (child.try_wait().value_or(std::nullopt) == std::nullopt) {
           std::this_thread::sleep_for(5ms);
         }
       }},
      {"end_tree", [](Child& child) { child.end_tree(100ms); }},
  };
  for (const Case& c : cases) {
    // end_tree needs a child that is still running. The two waiting cases need one that ends by
    // itself, or they would sit out the 300 seconds.
    auto child = Child::spawn(sh(std::string(c.how) == "end_tree" ? "exec sleep 300" : "exit 0"));
    ASSERT_TRUE(child) << c.how;
    // Holds even if "exit 0" has already finished: a child counts until it is reaped, not until it
    // ends.
    EXPECT_EQ(live_child_groups(), before + 1) << c.how;
    c.end(*child);
    EXPECT_EQ(live_child_groups(), before) << c.how;
  }
  {
    // The inner scope matters: nothing here waits for or ends the child, so only the destructor of
    // `dropped` can take it out of the table.
    auto dropped = Child::spawn(sh("exec sleep 300"));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(live_child_groups(), before + 1);
  }
  EXPECT_EQ(live_child_groups(), before) << "dropped";
  auto missing = Child::spawn(ChildCommand("/nonexistent/vellumark-no-program"));
  EXPECT_FALSE(missing);
  EXPECT_EQ(live_child_groups(), before) << "a start that failed";
}

// Runs in a child process of the test: the program stops admitting children for good.
TEST(ChildGroups, EndingTheGroupsKillsWhatIgnoresSigtermAndAdmitsNoNewChild) {
  // The exit code tells which step failed: 10 no tree, 11 no two pids, 12 the shell has not ended,
  // 13 the sleep is still there, 14 a late child was let in or refused with another error. WNOWAIT
  // looks at the ended shell without reaping it.
  EXPECT_EXIT(
      {
        auto tree = Child::spawn(sh(kStubbornTree));
        if (!tree) _exit(10);
        std::vector<pid_t> pids = pids_in(first_line(*tree));
        if (pids.size() != 2) _exit(11);
        end_child_groups(300ms);
        siginfo_t info{};
        bool leader_ended =
            ::waitid(P_PID, static_cast<id_t>(pids[0]), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pids[0];
        if (!leader_ended) _exit(12);
        if (!testing::processes_end({pids[1]}, 5s)) _exit(13);
        auto late = Child::spawn(sh("exit 0"));
        if (late || late.error() != ECANCELED) _exit(14);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// fork() copies the parent's memory, the table of groups included. The pids in that copy are still
// the parent's children, so the fork must treat the table as empty and signal none of them.
TEST(ChildGroups, AForkWithoutExecKeepsItsHandsOffItsParentsChildren) {
  auto child = Child::spawn(sh("exec sleep 300"));
  ASSERT_TRUE(child);
  pid_t fork_child = ::fork();
  ASSERT_GE(fork_child, 0);
  if (fork_child == 0) {
    end_child_groups(100ms);
    // _exit() skips destructors and the test framework's own exit work, so the fork's copy of
    // `child` is never destroyed there.
    _exit(live_child_groups() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(fork_child, &status, 0), fork_child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fork saw its parent's table";
  auto ended = child->has_ended();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*ended) << "the parent's child was ended by the fork";
  // Ending the groups closes the door to new children for good, but only in the process that
  // called it.
  auto another = Child::spawn(sh("exit 0"));
  ASSERT_TRUE(another) << "the parent still admits children";
  EXPECT_TRUE(another->wait());
  child->end_tree(100ms);
}

// Runs the probe program. The constructor blocks until the "ready" line arrives, so a signal sent
// after it meets a probe whose tree is already running. `pids` then holds the shell first and the
// sleep second: "ready 120 121" gives {120, 121}.
struct Probe {
  explicit Probe(std::vector<std::string> extra = {}) : program(argv(std::move(extra))) {
    pids = pids_in(program.read_line().substr(std::strlen("ready ")));
  }
  static std::vector<std::string> argv(std::vector<std::string> extra) {
    extra.insert(extra.begin(), testing::built_program("tests/platform/child_lifetime_probe"));
    return extra;
  }
  testing::StartedProgram program;
  std::vector<pid_t> pids;
};

TEST(ChildLifetime, ASignalEndsTheTreeAndThenTheProgramTheWayTheSignalWould) {
  // Each signal ends its probe, so each round starts a new one.
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(number));
    Probe probe;
    ASSERT_EQ(probe.pids.size(), 2u);
    ::kill(probe.program.pid(), number);
    int status = probe.program.wait();
    // An ordinary exit code would not do: whoever waits for the program must see that this signal
    // ended it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_TRUE(testing::processes_end(probe.pids, 10s));
  }
}

// SIGKILL cannot be caught, so no code in the probe gets to run. Whatever ends the tree has to
// live outside that process.
TEST(ChildLifetime, KilledOutrightItsGuardEndsTheTree) {
  Probe probe;
  ASSERT_EQ(probe.pids.size(), 2u);
  ::kill(probe.program.pid(), SIGKILL);
  probe.program.wait();
  EXPECT_TRUE(testing::processes_end(probe.pids, 10s));
}

TEST(ChildLifetime, TheExitActionRunsOnceTheTreeHasEndedAndASecondSignalEndsTheProgram) {
  Probe probe({"--exit-action"});
  ASSERT_EQ(probe.pids.size(), 2u);
  ::kill(probe.program.pid(), SIGTERM);
  // 15 is SIGTERM, and the 1 says that the shell had already ended when the action ran.
  EXPECT_EQ(probe.program.read_line(), "action 15 1");
  EXPECT_TRUE(testing::processes_end(probe.pids, 10s));
  ::kill(probe.program.pid(), SIGINT);
  int status = probe.program.wait();
  // The second signal differs from the first, so the status shows which of the two ended the
  // program.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

}  // namespace
}  // namespace vellumark::platform
