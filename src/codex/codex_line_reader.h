#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "platform/pipe_line_reader.h"
#include "platform/unique_fd.h"

namespace vellumark::codex {

// The size of each read of the app-server's output.
inline constexpr std::size_t kCodexReadSize = 8'192;
// A line is collected whole however many reads it takes, up to this size: past it the stream
// counts as broken rather than holding ever more memory.
inline constexpr std::size_t kLongestCodexLine = std::size_t{256} << 20;

// Why no line came.
struct CodexReadFailure {
  enum class Kind { Failed, TimedOut };
  Kind kind = Kind::Failed;
  // The reason, for "failed to read Codex response: {}".
  std::string text;
};

// The app-server's standard output, a line at a time, through reads of 8,192 bytes. What was
// read past a line stays buffered for the next one, so the handshake can hand the reader on to
// the session's reader thread without losing anything.
class CodexLineReader {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CodexLineReader(platform::UniqueFd fd)
      : fd_(std::move(fd)), lines_(fd_.get(), kCodexReadSize, kLongestCodexLine) {}

  // The next line without its line feed (at the end of the stream, what is left without one);
  // none once the stream has ended. A line that is not UTF-8 is a failure, and so is the deadline
  // passing before a whole line arrived (what arrived stays buffered).
  std::expected<std::optional<std::string>, CodexReadFailure> next_line(
      std::optional<Clock::time_point> deadline = std::nullopt);

  // Closes our end of the stream.
  void close() {
    fd_.reset();
    lines_.forget_descriptor();
  }

 private:
  platform::UniqueFd fd_;
  platform::LineReader lines_;
};

}  // namespace vellumark::codex
