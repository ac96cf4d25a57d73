#include "codex/codex_line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "errors/os_error.h"
#include "text/utf8.h"

namespace vellumark::codex {
namespace {

CodexReadFailure failure(std::string text) {
  return {CodexReadFailure::Kind::Failed, std::move(text)};
}

}  // namespace

std::expected<bool, CodexReadFailure> CodexLineReader::fill(
    std::optional<Clock::time_point> deadline) {
  if (start_ > 0) {
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  for (;;) {
    if (!fd_.valid()) return false;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0)
        return std::unexpected(CodexReadFailure{CodexReadFailure::Kind::TimedOut, ""});
      pollfd ready{fd_.get(), POLLIN, 0};
      int polled =
          ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
      if (polled < 0 && errno != EINTR) return std::unexpected(failure(os_error_text(errno)));
      if (polled <= 0) continue;
    }
    std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + kCodexReadSize);
    ssize_t got = ::read(fd_.get(), buffer_.data() + old_size, kCodexReadSize);
    buffer_.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(failure(os_error_text(errno)));
    return got > 0;
  }
}

std::expected<std::optional<std::string>, CodexReadFailure> CodexLineReader::next_line(
    std::optional<Clock::time_point> deadline) {
  for (;;) {
    std::size_t end = buffer_.find('\n', scanned_);
    if (end != std::string::npos || (ended_ && start_ < buffer_.size())) {
      if (end == std::string::npos) end = buffer_.size();
      std::string line = buffer_.substr(start_, end - start_);
      start_ = std::min(end + 1, buffer_.size());
      scanned_ = start_;
      if (!text::is_valid_utf8(line)) {
        return std::unexpected(failure("stream did not contain valid UTF-8"));
      }
      return line;
    }
    if (ended_) return std::nullopt;
    scanned_ = buffer_.size();
    if (scanned_ - start_ > kLongestCodexLine) {
      return std::unexpected(failure("a line was longer than 256 MiB"));
    }
    auto more = fill(deadline);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) ended_ = true;
  }
}

}  // namespace vellumark::codex
