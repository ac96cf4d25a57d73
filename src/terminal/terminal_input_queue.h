#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace vellumark::terminal {

// The input written to a terminal and not yet taken by the program, in order. A command only
// queues it; the session's own thread writes it, so a program that does not read its input
// never holds up the thread that dispatches commands.
class TerminalInputQueue {
 public:
  explicit TerminalInputQueue(std::size_t bound) : bound_(bound) {}

  // False when the queue already holds `bound` bytes or it was closed.
  bool push(std::string bytes);
  // Waits for input; none once closed.
  std::optional<std::string> pop();
  void close();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  std::size_t bytes_ = 0;
  std::size_t bound_;
  bool closed_ = false;
};

}  // namespace vellumark::terminal
