/*
 * Runs a child process and passes its output on while it is still running. After the spawn, one
 * loop polls both pipes and, where there is one, the child's exit descriptor, reads what has
 * arrived and asks whether the child has exited. It ends when the sink declines, the deadline
 * passes, a system call fails, or the child has exited and its output is drained.
 */
#include "git_command/child_output_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

#include "errors/os_error.h"
#include "platform/child_process.h"
#include "platform/child_run.h"

namespace vellumark {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 65'536;

// read_pipe reads until the pipe is empty; on a blocking descriptor it could hang there, and the
// deadline would go unchecked.
void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Reads what the pipe has now, never more than `room()` allows, handing each piece to `take`
// until it declines. Closes the pipe at its end.
void read_pipe(platform::UniqueFd& fd, const std::function<std::size_t()>& room,
               const std::function<bool(std::string_view)>& take) {
  std::array<char, kReadChunk> chunk;
  for (;;) {
    std::size_t want = std::min(chunk.size(), room());
    if (want == 0) return;
    ssize_t n = ::read(fd.get(), chunk.data(), want);
    if (n > 0) {
      auto got = static_cast<std::size_t>(n);
      if (!take(std::string_view(chunk.data(), got))) return;
      // A short read means the pipe is empty for now; poll reports it again when more bytes or its
      // end arrive.
      if (got < want) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // Reached at end of file and on other read errors alike. The closed descriptor is no longer
    // valid, so the loop stops polling it.
    fd.reset();
    return;
  }
}

// Rounds up, so 0.4 ms left waits 1 ms and not 0, which would spin. A past time gives 0, since
// poll takes a negative timeout as no limit. A wait above 60,000 ms is cut and goes round the loop
// again.
int millis_until(Clock::time_point when) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

}  // namespace

Result<StreamedChildRun> stream_child_output(platform::ChildCommand command,
                                             const ChildStdoutSink& sink,
                                             const GitRunDeadline& deadline) {
  command.stdin_from(platform::ChildInput::Null);
  command.stdout_to(platform::ChildOutput::Pipe).stderr_to(platform::ChildOutput::Pipe);
  auto spawned = platform::Child::spawn(command);
  if (!spawned) return std::unexpected(AppError::git_unavailable(os_error_text(spawned.error())));
  platform::Child child = std::move(*spawned);
  platform::UniqueFd out = std::move(child.stdout_pipe());
  platform::UniqueFd err = std::move(child.stderr_pipe());
  set_nonblocking(out.get());
  set_nonblocking(err.get());

  StreamedChildRun run;
  auto take_stdout = [&](std::string_view bytes) {
    run.stopped = !sink.take(bytes);
    return !run.stopped;
  };
  const std::function<std::size_t()> unlimited = [] { return SIZE_MAX; };
  const std::function<std::size_t()>& stdout_room = sink.room ? sink.room : unlimited;
  auto take_stderr = [&](std::string_view bytes) {
    // With 65,000 bytes held and 1,000 arriving, 536 are kept. The rest is still read and dropped,
    // because a child facing a full pipe would block.
    std::size_t kept = std::min(kStreamedRunStderrBytes, run.stderr_bytes.size());
    run.stderr_bytes.append(bytes.substr(0, kStreamedRunStderrBytes - kept));
    return true;
  };
  Clock::time_point give_up = Clock::now() + deadline.limit;
  std::optional<Clock::time_point> drain_until;
  for (;;) {
    if (run.stopped) {
      out.reset();
      err.reset();
      child.end_tree();
      return run;
    }
    // The exit alone does not end the loop: bytes may still sit in the pipes, and a descendant
    // that inherited them can hold them open, so the drain time bounds the wait.
    if (child.reaped() && ((!out.valid() && !err.valid()) || Clock::now() >= *drain_until)) break;
    if (!child.reaped() && Clock::now() >= give_up) {
      out.reset();
      err.reset();
      child.end_tree();
      return std::unexpected(AppError::git_failed(std::string(deadline.message)));
    }

    std::array<pollfd, 3> fds{};
    std::size_t count = 0;
    if (out.valid()) fds[count++] = pollfd{out.get(), POLLIN, 0};
    if (err.valid()) fds[count++] = pollfd{err.get(), POLLIN, 0};
    bool watch_exit = !child.reaped() && child.exit_fd() >= 0;
    if (watch_exit) fds[count++] = pollfd{child.exit_fd(), POLLIN, 0};
    int timeout = child.reaped() ? millis_until(*drain_until) : millis_until(give_up);
    // Without an exit descriptor nothing wakes poll when the child exits, so it returns within 5
    // ms for try_wait below.
    if (!child.reaped() && !watch_exit) timeout = std::min(timeout, 5);
    if (::poll(fds.data(), count, timeout) < 0 && errno != EINTR) {
      int error = errno;
      child.end_tree();
      return std::unexpected(AppError::git_unavailable(os_error_text(error)));
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (out.valid() && fds[i].fd == out.get()) {
        read_pipe(out, stdout_room, take_stdout);
      } else if (err.valid() && fds[i].fd == err.get()) {
        read_pipe(err, unlimited, take_stderr);
      }
    }
    if (!child.reaped()) {
      auto status = child.try_wait();
      if (!status) {
        child.end_tree();
        return std::unexpected(AppError::git_unavailable(os_error_text(status.error())));
      }
      if (*status) drain_until = Clock::now() + platform::kOutputDrainAfterExit;
    }
  }
  run.exit_code = static_cast<std::uint32_t>(child.status()->code);
  return run;
}

}  // namespace vellumark
