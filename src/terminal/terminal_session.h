#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/child_command.h"
#include "platform/pseudo_terminal.h"
#include "platform/unique_fd.h"
#include "platform/window_shell.h"
#include "terminal/terminal_input_queue.h"
#include "terminal/terminal_output_backlog.h"
#include "terminal/terminal_output_window.h"

namespace vellumark::terminal {

inline constexpr platform::TerminalSize kNewTerminalSize{32, 120};
inline constexpr std::size_t kOutputReadSize = 8192;
// Output read and not yet sent, past which the terminal is no longer read.
inline constexpr std::size_t kOutputBacklogBound = 256 << 10;
// The most one event carries, so the page's acknowledgements come back in steps.
inline constexpr std::size_t kOutputPieceBound = 64 << 10;
// The least time between two events of a terminal that keeps writing: the short reads of that
// time go out as one event, so a stream of lines reaches the page as a few events a frame, not
// thousands a second. Output after a pause goes out at once.
inline constexpr std::chrono::milliseconds kLeastEventInterval{8};
// Output sent and not yet processed by the page's emulator, past which nothing more is sent.
inline constexpr std::size_t kOutputUnprocessedBound = 256 << 10;
// How long a page that acknowledges may fall silent before it is no longer waited on.
inline constexpr std::chrono::milliseconds kSilentPagePatience{2000};
// Input queued and not yet taken by the program, past which a write is refused.
inline constexpr std::size_t kInputQueueBound = 64 << 20;

// One program on a pseudo terminal, with its three threads: the reader (terminal output into
// the backlog, as UTF-8), the sender (the backlog to the page as events on
// "vellumark:terminal-output:<id>", paced by what the page reports its emulator processed, or
// until it does, each after the page's handler took the one before) and the writer
// (queued input into the terminal). The last event, with `exited` set, goes out when the
// output has ended: the program and everything holding the terminal are gone, or the program
// itself exited.
class TerminalSession {
 public:
  static std::expected<std::unique_ptr<TerminalSession>, std::string> start(
      platform::AppHandle app, std::string session_id, const platform::ChildCommand& command);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  std::optional<std::uint32_t> pid() const { return pid_; }
  // Queues the bytes for the writer thread; false when the queue is full.
  bool queue_input(std::string bytes);
  std::expected<void, std::string> resize(platform::TerminalSize size);
  // The page's emulator processed this much more output (UTF-16 code units).
  void acknowledge_output(std::uint64_t length) { window_.acknowledge(length); }
  // Ends every process of the terminal's session, lets the output drain and sends the last
  // event; returns when the threads are done.
  void stop();

 private:
  TerminalSession(platform::AppHandle app, std::string session_id,
                  platform::PseudoTerminalChild child, platform::UniqueFd wake);
  void read_output();
  void send_output();
  void write_input();

  platform::AppHandle app_;
  std::string session_id_;
  std::string channel_;
  std::optional<std::uint32_t> pid_;
  int controlling_fd_;
  std::mutex child_lock_;
  platform::PseudoTerminalChild child_;
  // Readable once the session is being stopped: wakes the reader and the writer.
  platform::UniqueFd wake_;
  TerminalOutputBacklog backlog_{kOutputBacklogBound};
  TerminalOutputWindow window_{kOutputUnprocessedBound, kSilentPagePatience};
  TerminalInputQueue input_{kInputQueueBound};
  std::thread reader_;
  std::thread sender_;
  std::thread writer_;
  bool stopped_ = false;
};

}  // namespace vellumark::terminal
