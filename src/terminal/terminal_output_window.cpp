#include "terminal/terminal_output_window.h"

#include <algorithm>

namespace vellumark::terminal {

void TerminalOutputWindow::sent(std::size_t length) {
  std::lock_guard guard(lock_);
  if (acknowledging_) outstanding_ += length;
}

void TerminalOutputWindow::acknowledge(std::uint64_t length) {
  {
    std::lock_guard guard(lock_);
    // After a silence the count starts again from nothing; late acknowledgements of what was
    // outstanding then must not go below it.
    outstanding_ -= std::min(outstanding_, length);
    acknowledging_ = true;
    last_acknowledged_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
}

bool TerminalOutputWindow::acknowledging() const {
  std::lock_guard guard(lock_);
  return acknowledging_;
}

bool TerminalOutputWindow::wait_for_room() {
  std::unique_lock guard(lock_);
  auto began = std::chrono::steady_clock::now();
  while (!abandoned_ && acknowledging_ && outstanding_ > bound_) {
    auto give_up = std::max(began, last_acknowledged_) + patience_;
    if (changed_.wait_until(guard, give_up) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= std::max(began, last_acknowledged_) + patience_) {
      acknowledging_ = false;
      outstanding_ = 0;
    }
  }
  return !abandoned_;
}

void TerminalOutputWindow::abandon() {
  {
    std::lock_guard guard(lock_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t length = 0;
  for (unsigned char byte : utf8) {
    // Continuation bytes add nothing; a four-byte character is a surrogate pair.
    if ((byte & 0xC0) != 0x80) ++length;
    if (byte >= 0xF0) ++length;
  }
  return length;
}

}  // namespace vellumark::terminal
