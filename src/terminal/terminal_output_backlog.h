#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::terminal {

// The output a terminal has read and the page has not been sent yet. Reads that pile up while
// the page is busy are taken as one piece, in order; past `bound` bytes the reader waits, so
// the terminal stops being read (and its program stops at its next write) until the page has
// caught up. Memory stays at about `bound` however fast the program writes.
class TerminalOutputBacklog {
 public:
  explicit TerminalOutputBacklog(std::size_t bound) : bound_(bound) {}

  // The reader: waits while the backlog is full; false once it was abandoned.
  bool wait_for_room();
  void append(std::string_view text);
  // No more output will come: take() gives what is left, then nothing.
  void end();
  // Stops every wait at once (the session is being stopped).
  void abandon();
  bool abandoned() const;

  // The sender: waits for output or the end and gives what is pending, at most `most` bytes
  // cut at a character boundary; none at the end.
  std::optional<std::string> take(std::size_t most = std::string::npos);
  // The sender: waits until `most` bytes are pending, the output ends, the backlog is abandoned
  // or `until` passes, so short reads that keep coming go out together.
  void gather(std::size_t most, std::chrono::steady_clock::time_point until);

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::size_t bound_;
  std::string pending_;
  bool ended_ = false;
  bool abandoned_ = false;
};

}  // namespace vellumark::terminal
