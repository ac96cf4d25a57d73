#include "claude/claude_stdin_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "errors/os_error.h"
#include "platform/sigpipe_block.h"

namespace vellumark::claude {
namespace {

std::string send_failure(int error_number) {
  return "failed to send Claude message: " + os_error_text(error_number);
}

}  // namespace

std::expected<std::shared_ptr<ClaudeStdinWriter>, std::string> ClaudeStdinWriter::start(
    platform::UniqueFd pipe) {
  platform::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return std::unexpected(send_failure(errno));
  // Only our end becomes non-blocking: a full pipe then waits in poll, where close() reaches it.
  int flags = ::fcntl(pipe.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pipe.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    return std::unexpected(send_failure(errno));
  }
  std::shared_ptr<ClaudeStdinWriter> writer(
      new ClaudeStdinWriter(std::move(pipe), std::move(wake)));
  try {
    writer->thread_ = std::thread([raw = writer.get()] { raw->write_queued(); });
  } catch (const std::system_error& error) {
    return std::unexpected(send_failure(error.code().value()));
  }
  return writer;
}

ClaudeStdinWriter::ClaudeStdinWriter(platform::UniqueFd pipe, platform::UniqueFd wake)
    : pipe_(std::move(pipe)), wake_(std::move(wake)) {}

ClaudeStdinWriter::~ClaudeStdinWriter() { close(); }

std::expected<void, std::string> ClaudeStdinWriter::queue_line(std::string line) {
  {
    std::lock_guard guard(lock_);
    if (failure_) return std::unexpected(*failure_);
    if (closed_) return std::unexpected(send_failure(EPIPE));
    if (queued_bytes_ >= kStdinQueueBound) {
      return std::unexpected("failed to send Claude message: Claude Code is not reading its input");
    }
    queued_bytes_ += line.size();
    lines_.push_back(std::move(line));
  }
  queued_.notify_one();
  return {};
}

void ClaudeStdinWriter::close() {
  std::lock_guard closing(close_lock_);
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    lines_.clear();
    queued_bytes_ = 0;
  }
  queued_.notify_all();
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t woken = ::write(wake_.get(), &one, sizeof(one));
  if (thread_.joinable()) thread_.join();
  pipe_.reset();
}

void ClaudeStdinWriter::failed(std::string message) {
  std::lock_guard guard(lock_);
  failure_ = std::move(message);
  lines_.clear();
  queued_bytes_ = 0;
}

void ClaudeStdinWriter::write_queued() {
  platform::SigpipeBlock sigpipe;
  while (true) {
    std::string line;
    {
      std::unique_lock guard(lock_);
      queued_.wait(guard, [&] { return closed_ || !lines_.empty(); });
      if (closed_) return;
      line = std::move(lines_.front());
      lines_.pop_front();
      queued_bytes_ -= line.size();
    }
    if (int error_number = write_whole(line); error_number != 0) {
      if (error_number == EPIPE) sigpipe.note_raised();
      failed(send_failure(error_number));
      return;
    }
  }
}

int ClaudeStdinWriter::write_whole(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(pipe_.get(), line.data() + written, line.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no byte is a failure too.
    if (n == 0) return EIO;
    if (errno != EAGAIN) return errno;
    pollfd watched[2] = {{pipe_.get(), POLLOUT, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return errno;
    if (watched[1].revents != 0) return 0;  // closed: the rest is dropped
  }
  return 0;
}

}  // namespace vellumark::claude
