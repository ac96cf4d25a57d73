#include "git_command/bounded_git_run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

#include "lib/os_error.h"
#include "platform/child_process.h"
#include "platform/child_run.h"

namespace vellumark {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 65'536;

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Reads what the pipe has, keeping at most `keep` bytes in total; the rest of a read is
// dropped. False once the pipe is at its end or broken.
bool read_into(platform::UniqueFd& fd, std::string& bytes, std::size_t keep,
               std::size_t read_at_most) {
  std::array<char, kReadChunk> chunk;
  for (;;) {
    std::size_t want = std::min(chunk.size(), read_at_most);
    if (want == 0) return true;
    ssize_t n = ::read(fd.get(), chunk.data(), want);
    if (n > 0) {
      auto got = static_cast<std::size_t>(n);
      std::size_t room = keep > bytes.size() ? keep - bytes.size() : 0;
      bytes.append(chunk.data(), std::min(room, got));
      read_at_most -= got;
      if (got < want) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    fd.reset();
    return false;
  }
}

int millis_until(Clock::time_point when) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

}  // namespace

Result<BoundedGitOutput> run_git_bounded(platform::ChildCommand command, std::size_t stdout_limit,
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

  BoundedGitOutput output;
  const std::size_t stdout_keep = stdout_limit + 1;
  Clock::time_point give_up = Clock::now() + deadline.limit;
  std::optional<Clock::time_point> drain_until;
  for (;;) {
    if (output.stdout_bytes.size() > stdout_limit) {
      out.reset();
      err.reset();
      child.end_tree();
      output.stdout_over_limit = true;
      return output;
    }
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
    if (!child.reaped() && !watch_exit) timeout = std::min(timeout, 5);
    int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0 && errno != EINTR) {
      int error = errno;
      child.end_tree();
      return std::unexpected(AppError::git_unavailable(os_error_text(error)));
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out.get()) {
        // Never more than one byte past the bound leaves the pipe.
        read_into(out, output.stdout_bytes, stdout_keep, stdout_keep - output.stdout_bytes.size());
      } else if (fds[i].fd == err.get()) {
        read_into(err, output.stderr_bytes, kBoundedRunStderrBytes, SIZE_MAX);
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
  output.exit_code = static_cast<std::uint32_t>(child.status()->code);
  return output;
}

}  // namespace vellumark
