/*
 * Passes text from a reading thread to a sending thread through one string, guarded by a mutex and
 * one condition variable that serves both directions. append() wakes the sender, take() the
 * waiting reader. abandon() releases wait_for_room() and gather(), but take() returns nothing only
 * after end(), once the string is empty.
 */
#include "terminal/terminal_output_backlog.h"

namespace vellumark::terminal {

bool TerminalOutputBacklog::wait_for_room() {
  std::unique_lock guard(lock_);
  // The bound is tested before a read, not in append(), so pending_ can pass it by the piece that
  // follows.
  changed_.wait(guard, [&] { return abandoned_ || pending_.size() < bound_; });
  return !abandoned_;
}

void TerminalOutputBacklog::append(std::string_view text) {
  if (text.empty()) return;
  {
    std::lock_guard guard(lock_);
    pending_.append(text);
  }
  changed_.notify_all();
}

void TerminalOutputBacklog::end() {
  {
    std::lock_guard guard(lock_);
    ended_ = true;
  }
  changed_.notify_all();
}

void TerminalOutputBacklog::abandon() {
  {
    std::lock_guard guard(lock_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

bool TerminalOutputBacklog::abandoned() const {
  std::lock_guard guard(lock_);
  return abandoned_;
}

std::optional<std::string> TerminalOutputBacklog::take(std::size_t most) {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return ended_ || !pending_.empty(); });
  if (pending_.empty()) return std::nullopt;
  std::string taken;
  if (pending_.size() <= most) {
    taken.swap(pending_);
  } else {
    // Backs up over continuation bytes: with `most` 4 and "abc" plus a two-byte character, byte 4
    // is a continuation, so the cut becomes 3.
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(pending_[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = most;
    taken = pending_.substr(0, cut);
    pending_.erase(0, cut);
  }
  guard.unlock();
  changed_.notify_all();
  return taken;
}

void TerminalOutputBacklog::gather(std::size_t most, std::chrono::steady_clock::time_point until) {
  std::unique_lock guard(lock_);
  changed_.wait_until(guard, until,
                      [&] { return ended_ || abandoned_ || pending_.size() >= most; });
}

}  // namespace vellumark::terminal
