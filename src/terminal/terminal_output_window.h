#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace vellumark::terminal {

// Output sent to the page and not yet processed by its emulator, counted as the page counts
// text (UTF-16 code units). The page reports what its emulator has processed; while more than
// `bound` is outstanding the sender waits, so the emulator never piles up more than it can
// take. A page that has never acknowledged, or fell silent for `patience` while output was
// outstanding, is not waited on until it acknowledges again: a page that stopped listening
// cannot stall the terminal.
class TerminalOutputWindow {
 public:
  TerminalOutputWindow(std::size_t bound, std::chrono::milliseconds patience)
      : bound_(bound), patience_(patience) {}

  void sent(std::size_t length);
  void acknowledge(std::uint64_t length);
  bool acknowledging() const;
  // The sender: waits while too much is outstanding; false once abandoned.
  bool wait_for_room();
  void abandon();

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::size_t bound_;
  std::chrono::milliseconds patience_;
  std::uint64_t outstanding_ = 0;
  bool acknowledging_ = false;
  bool abandoned_ = false;
  std::chrono::steady_clock::time_point last_acknowledged_;
};

// The length of UTF-8 text in UTF-16 code units, as the page measures the text it got.
std::size_t utf16_length(std::string_view utf8);

}  // namespace vellumark::terminal
