// No process of a terminal's session outlives its stop, the end of main or an outright kill of
// the program: not the shell, not a job in a group of its own, not one that ignores hang-ups.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <vector>

#include "support/processes.h"
#include "support/run_program.h"
#include "terminal/terminal_fixture.h"

namespace vellumark::testing {
namespace {

// The numbers after "pids:" (the shell's job notices come before it).
std::vector<pid_t> pids_in(const std::string& text) {
  std::size_t at = text.rfind("pids:");
  std::istringstream words(at == std::string::npos ? "" : text.substr(at + 5));
  std::vector<pid_t> pids;
  for (pid_t pid; words >> pid;) pids.push_back(pid);
  return pids;
}

constexpr const char* kJobs =
    "sleep 1000 & a=$!; (trap '' HUP; exec sleep 1001) & b=$!; echo \"pids:$$ $a $b\"";

TEST_F(TerminalTest, StoppingEndsTheShellAndEveryJobOfItsSession) {
  start_bash("jobs");
  std::vector<pid_t> pids = pids_in(run("jobs", kJobs));
  ASSERT_EQ(pids.size(), 3u);
  for (pid_t pid : pids) EXPECT_TRUE(process_alive(pid)) << pid;
  ASSERT_TRUE(terminals_.stop("jobs"));
  EXPECT_TRUE(processes_end(pids, 10s));
  // The shell was ours to reap: it is no zombie either.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pids[0])));
  // The channel still got its last event.
  EXPECT_TRUE(wait_for_exit("jobs"));
  EXPECT_EQ(terminals_.size(), 0u);
}

TEST_F(TerminalTest, AShellThatExitsWhileAJobHoldsTheTerminalStillSendsItsLastEvent) {
  start_bash("left");
  std::vector<pid_t> pids = pids_in(run("left", "sleep 1000 & echo pids:$!"));
  ASSERT_EQ(pids.size(), 1u);
  type("left", "exit\n");
  EXPECT_TRUE(wait_for_exit("left"));
  // The job stays until the session is stopped.
  EXPECT_TRUE(process_alive(pids[0]));
  ASSERT_TRUE(terminals_.stop("left"));
  EXPECT_TRUE(processes_end(pids, 10s));
}

TEST_F(TerminalTest, TheSessionEndsWithTheProgramWhetherMainReturnsOrItIsKilled) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "main returned");
    fs::path pid_file = folder() / (killed ? "killed" : "returned");
    std::vector<std::string> argv = {built_program("tests/terminal/terminal_lifetime_probe"),
                                     pid_file.string()};
    if (!killed) argv.push_back("--return");
    StartedProgram probe(argv);
    ASSERT_EQ(probe.read_line(), "ready");
    std::vector<pid_t> pids = pids_in("pids:" + read_file(pid_file));
    ASSERT_EQ(pids.size(), 3u);
    if (killed) ::kill(probe.pid(), SIGKILL);
    probe.wait();
    EXPECT_TRUE(processes_end(pids, 10s));
  }
}

}  // namespace
}  // namespace vellumark::testing
