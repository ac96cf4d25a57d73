/*
 * Hands input from the threads that push it to one that waits in pop, under one mutex and
 * condition variable.
 */
#include "terminal/terminal_input_queue.h"

namespace vellumark::terminal {

bool TerminalInputQueue::push(std::string bytes) {
  {
    std::lock_guard guard(lock_);
    // The bound is tested before the new piece is added: with a bound of 10 and 9 bytes queued, a
    // piece of 5 is still taken.
    if (closed_ || bytes_ >= bound_) return false;
    if (bytes.empty()) return true;
    bytes_ += bytes.size();
    pieces_.push_back(std::move(bytes));
  }
  changed_.notify_one();
  return true;
}

std::optional<std::string> TerminalInputQueue::pop() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return closed_ || !pieces_.empty(); });
  if (closed_) return std::nullopt;
  std::string piece = std::move(pieces_.front());
  pieces_.pop_front();
  bytes_ -= piece.size();
  return piece;
}

void TerminalInputQueue::close() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    pieces_.clear();
    bytes_ = 0;
  }
  changed_.notify_all();
}

}  // namespace vellumark::terminal
