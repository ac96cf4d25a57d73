/*
 * Splits a byte stream into lines through one buffer. next_line searches the unread bytes for a
 * line feed and calls fill for one more read when there is none, until a line, the end or a
 * failure comes. Between calls start_ <= scanned_ <= buffer_.size() holds, and a failure leaves
 * the unread bytes in place.
 */
#include "platform/pipe_line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/descriptor_wait.h"

namespace vellumark::platform {

std::expected<bool, LineReadFailure> LineReader::fill(std::optional<Clock::time_point> deadline) {
  // Drops the bytes already handed out; scanned_ moves along so that it still marks the same byte.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  bool wait_first = deadline || wake_ >= 0;
  for (;;) {
    if (fd_ < 0) return false;
    if (wait_first) {
      // Counted in whole milliseconds, so 0.6 ms left is 0 and already times out.
      if (deadline &&
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count() <=
              0) {
        return std::unexpected(LineReadFailure{LineReadFailure::Kind::TimedOut});
      }
      auto ready = wait_for_descriptor(fd_, false, wake_, deadline);
      if (!ready)
        return std::unexpected(LineReadFailure{LineReadFailure::Kind::Failed, ready.error()});
      if (*ready == Readiness::Woken)
        return std::unexpected(LineReadFailure{LineReadFailure::Kind::Woken});
      // Back to the check above, which decides whether the deadline has really passed.
      if (*ready == Readiness::TimedOut) continue;
    }
    std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + read_size_);
    ssize_t got = ::read(fd_, buffer_.data() + old_size, read_size_);
    buffer_.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor with nothing yet: wait for it from now on.
      wait_first = true;
      continue;
    }
    if (got < 0) return std::unexpected(LineReadFailure{LineReadFailure::Kind::Failed, errno});
    return got > 0;
  }
}

std::expected<std::optional<std::string>, LineReadFailure> LineReader::next_line(
    std::optional<Clock::time_point> deadline) {
  for (;;) {
    std::size_t end = buffer_.find('\n', scanned_);
    // At the end, the rest counts as a line: "ab\ncd" gives "ab", "cd", then none, while "ab\n"
    // gives no empty line after "ab".
    if (end != std::string::npos || (ended_ && start_ < buffer_.size())) {
      if (end == std::string::npos) end = buffer_.size();
      std::string line = buffer_.substr(start_, end - start_);
      start_ = std::min(end + 1, buffer_.size());
      scanned_ = start_;
      return line;
    }
    if (ended_) return std::nullopt;
    scanned_ = buffer_.size();
    // With a limit of 10, 10 bytes without a line feed read on and 11 fail.
    if (scanned_ - start_ > longest_line_) {
      return std::unexpected(LineReadFailure{LineReadFailure::Kind::TooLong});
    }
    auto more = fill(deadline);
    if (!more) return std::unexpected(more.error());
    if (!*more) ended_ = true;
  }
}

}  // namespace vellumark::platform
