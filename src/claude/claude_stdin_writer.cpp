/*
 * Feeds a child's stdin from a queue that one thread empties, so callers never wait for the pipe.
 * queue_line appends under lock_ and signals; write_queued takes one line at a time and writes it
 * with the lock released. The first failed write is kept as failure_ and ends the thread, while
 * close() discards the queue, wakes the thread wherever it waits and joins it before the pipe is
 * closed.
 */
#include "claude/claude_stdin_writer.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "errors/os_error.h"
#include "platform/descriptor_wait.h"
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
    // The thread gets a raw pointer because a shared one would keep the writer alive and its
    // destructor from running. The destructor joins, so the pointer stays valid for the thread's
    // whole life.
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
    // The size is tested before the line is added, so one line may overshoot: with one byte less
    // than the bound queued, a line of any length is still accepted.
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
  // A second lock lets several callers close at once, with one join. lock_ cannot serve for this,
  // since the thread needs it to see closed_ and leave.
  std::lock_guard closing(close_lock_);
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    lines_.clear();
    queued_bytes_ = 0;
  }
  queued_.notify_all();
  // The notification reaches a thread waiting for a line, this write one that waits for room in
  // the pipe.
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
      // The line being written no longer counts towards the bound.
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
  // Woken: closed, and the rest is dropped.
  auto written = platform::write_all(pipe_.get(), line, {.wake = wake_.get()});
  return written ? 0 : written.error();
}

}  // namespace vellumark::claude
