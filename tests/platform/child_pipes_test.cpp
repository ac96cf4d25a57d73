// What the agents, terminals and probes build on: a child's end awaited with a grace, its
// output read a line at a time, and writes that wait for room or give up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/descriptor_wait.h"
#include "platform/pipe_line_reader.h"
#include "platform/sigpipe_block.h"
#include "platform/unique_fd.h"

namespace vellumark::platform {
namespace {

using namespace std::chrono_literals;
using Kind = LineReadFailure::Kind;

ChildCommand piped_shell(const std::string& script) {
  ChildCommand command("/bin/sh");
  command.arg("-c").arg(script).stdout_to(ChildOutput::Pipe).stderr_to(ChildOutput::Null);
  return command;
}

// A pipe whose two ends can be closed separately: dropping `write` gives the reader end of input,
// dropping `read` makes a later write fail with EPIPE.
struct TestPipe {
  UniqueFd read;
  UniqueFd write;
  TestPipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read.reset(ends[0]);
    write.reset(ends[1]);
  }
  // Expects one write() to take everything, so it is meant for short texts that fit into the
  // pipe's free room.
  void put(const std::string& bytes) const {
    EXPECT_EQ(::write(write.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// Gone, or a zombie whoever adopted it has yet to reap.
bool gone_or_zombie(pid_t pid) {
  // Looks up to 500 times with 10 ms between, about five seconds, since a killed process may take
  // a moment to go.
  for (int tries = 0; tries < 500; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain spaces or parentheses, hence the search from the end. In "123 (sleep) Z 1" the last
    // ')' is at 10 and the state at 12. A file that cannot be opened means that the pid is gone.
    std::size_t close = text.rfind(')');
    if (!stat || close == std::string::npos || text.substr(close + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(ChildPipes, WaitingForExitKeepsAnOwnEndAndEndsWhatLingers) {
  auto done = Child::spawn(piped_shell("exit 3"));
  ASSERT_TRUE(done);
  ExitStatus own = done->wait_for_exit(5s);
  EXPECT_EQ(own.code, 3) << "a child that ends within the grace keeps its own exit code";
  EXPECT_TRUE(done->reaped());

  std::mutex lock;
  auto lingering = Child::spawn(piped_shell("exec sleep 300"));
  ASSERT_TRUE(lingering);
  // The sleep outlasts the 50 ms by far, so the call has to end it. SIGTERM in the status shows
  // that the first, gentle signal was enough.
  ExitStatus ended = lingering->wait_for_exit(50ms, &lock);
  EXPECT_EQ(ended.signal, SIGTERM) << "one still running after the grace is ended";

  // The child ends by itself but leaves, in its group, a sleep that ignores SIGTERM.
  auto parent = Child::spawn(piped_shell("(trap '' TERM; exec sleep 300) & echo $!"));
  ASSERT_TRUE(parent);
  std::string line;
  char byte;
  while (::read(parent->stdout_pipe().get(), &byte, 1) == 1 && byte != '\n') line += byte;
  pid_t left_behind = 0;
  std::istringstream(line) >> left_behind;
  ASSERT_GT(left_behind, 0);
  // The shell's own exit counts as the result. Ending the sleep it left behind must not turn that
  // into a failure.
  EXPECT_TRUE(parent->wait_for_exit(5s).success());
  EXPECT_TRUE(gone_or_zombie(left_behind)) << "what is left of the tree goes with it";
}

TEST(ChildPipes, TheLineReaderKeepsWhatArrivedPastALineAndTheRestAtTheEnd) {
  TestPipe pipe;
  LineReader lines(pipe.read.get(), 4, 16);
  // Two whole lines and the start of a third. The third call runs into its deadline with "thr" in
  // hand and must keep it, so that "ee\n" later completes "three".
  pipe.put("one\ntwo\nthr");
  EXPECT_EQ(lines.next_line().value(), "one");
  EXPECT_EQ(lines.next_line().value(), "two");
  auto waited = lines.next_line(LineReader::Clock::now() + 20ms);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().kind, Kind::TimedOut);
  pipe.put("ee\nrest");
  // Without the close, the call that returns "rest" would have no line feed and no end of input to
  // stop at, and would wait forever.
  pipe.write.reset();
  EXPECT_EQ(lines.next_line().value(), "three") << "what arrived before the deadline was kept";
  EXPECT_FALSE(lines.ended());
  EXPECT_EQ(lines.next_line().value(), "rest");
  EXPECT_TRUE(lines.ended()) << "the rest came without a line feed";
  // Past the end the call still succeeds, with an empty optional. That keeps a finished input
  // apart from a failure.
  EXPECT_EQ(lines.next_line().value(), std::nullopt);

  TestPipe long_line;
  LineReader bounded(long_line.read.get(), 8, 16);
  // 40 bytes without a line feed, more than the 16 given to the reader. The call has no deadline,
  // so the length limit is what makes it return.
  long_line.put(std::string(40, 'x'));
  auto too_long = bounded.next_line();
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind, Kind::TooLong);

  TestPipe quiet;
  TestPipe wake;
  LineReader woken(quiet.read.get(), 8, 16, wake.read.get());
  // Both pipes are readable before the call, so the result depends on which one is looked at
  // first.
  wake.put("x");
  quiet.put("never read\n");
  auto stopped = woken.next_line();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, Kind::Woken) << "a wake-up wins over waiting input";
}

TEST(ChildPipes, AWriteToAFullPipeWaitsForRoomUntilTheDeadlineOrAWakeUp) {
  TestPipe full;
  // Non-blocking, so that the filling loop below stops with an error when the pipe is full instead
  // of hanging.
  ASSERT_EQ(::fcntl(full.write.get(), F_SETFL, O_NONBLOCK), 0);
  const std::string block(1 << 16, 'x');
  while (::write(full.write.get(), block.data(), block.size()) > 0) {
  }
  auto late = write_all(full.write.get(), "more", {.deadline = WaitClock::now() + 20ms});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), ETIMEDOUT);

  TestPipe wake;
  wake.put("x");
  EXPECT_EQ(write_all(full.write.get(), "more", {.wake = wake.read.get()}), WriteEnd::Woken);

  // Drains the pipe until every write end is closed and read() returns 0.
  std::thread reader([&] {
    char buffer[1 << 16];
    while (::read(full.read.get(), buffer, sizeof buffer) > 0) {
    }
  });
  // 65,540 bytes are offered to a pipe that was filled above, so the call can finish only as the
  // reader frees room.
  EXPECT_EQ(write_all(full.write.get(), block + "tail"), WriteEnd::Written)
      << "room made by the reader is waited for";
  // Has to come before join(): the reader's loop ends only when the write end is closed.
  full.write.reset();
  reader.join();

  TestPipe broken_pipe;
  broken_pipe.read.reset();
  // Has to be in place before the write. SIGPIPE ends a process by default, and the test would be
  // gone before it could look at EPIPE.
  SigpipeBlock sigpipe;
  auto broken = write_all(broken_pipe.write.get(), "more");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), EPIPE);
  sigpipe.note_raised();
}

}  // namespace
}  // namespace vellumark::platform
