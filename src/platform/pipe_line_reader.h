#pragma once

// A child's output read a line at a time.

#include <chrono>
#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>

namespace vellumark::platform {

// Why no line came.
struct LineReadFailure {
  enum class Kind { Failed, TimedOut, TooLong, Woken };
  Kind kind = Kind::Failed;
  int error = 0;  // the errno of a failed read or wait
};

// The lines of a stream, through reads of `read_size` bytes. What was read past a line stays
// buffered for the next one. A line is collected whole however many reads it takes, up to
// `longest_line` bytes: past it the stream counts as broken rather than holding ever more
// memory. The descriptor is the caller's; with a wake-up descriptor, a write to it ends a wait.
class LineReader {
 public:
  using Clock = std::chrono::steady_clock;

  LineReader(int fd, std::size_t read_size,
             std::size_t longest_line = std::numeric_limits<std::size_t>::max(), int wake = -1)
      : fd_(fd), read_size_(read_size), longest_line_(longest_line), wake_(wake) {}

  // The next line without its line feed (at the end of the stream, what is left without one);
  // none once the stream has ended. The deadline passing before a whole line arrived is a
  // failure, and what arrived stays buffered.
  std::expected<std::optional<std::string>, LineReadFailure> next_line(
      std::optional<Clock::time_point> deadline = std::nullopt);

  // True once the stream has ended: a line given now is the rest, without a line feed.
  bool ended() const { return ended_; }
  // The descriptor was closed by its owner: the stream ends here.
  void forget_descriptor() { fd_ = -1; }

 private:
  // Reads once more into the buffer: false at the end of the stream.
  std::expected<bool, LineReadFailure> fill(std::optional<Clock::time_point> deadline);

  int fd_;
  std::size_t read_size_;
  std::size_t longest_line_;
  int wake_;
  std::string buffer_;
  // Where the unread bytes begin, and how far a line feed has been looked for.
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

}  // namespace vellumark::platform
