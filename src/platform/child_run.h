#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/child_command.h"
#include "platform/child_process.h"

namespace vellumark::platform {

// How long the output pipes are still read after the child itself has ended: a descendant
// that keeps them open (an ssh control master, a daemon) must not hold the caller forever.
inline constexpr std::chrono::milliseconds kOutputDrainAfterExit{1000};

// What is known of a running child at each tick.
struct ChildProgress {
  std::string_view stdout_bytes;
  std::string_view stderr_bytes;
  std::chrono::steady_clock::duration elapsed;
};

// Where a run's standard output goes as it arrives, for output too large to hold.
struct ChildStdoutSink {
  // How many more bytes the sink takes; no read pulls more than that out of the pipe. None
  // means no bound.
  std::function<std::size_t()> room;
  // Takes the next bytes; false stops the run: both pipes are closed and the child's tree is
  // ended (ChildEnding::Stopped, whose exit status says nothing).
  std::function<bool(std::string_view bytes)> take;
};

struct ChildRunOptions {
  // Written to the child's standard input while its output is read; the pipe is closed once
  // everything is written, or once the child closes its end (the rest is dropped then).
  // Needs a command whose input is ChildInput::Pipe.
  std::string_view input;
  // The child's tree is ended once this much time has passed; none means no limit.
  std::optional<std::chrono::steady_clock::duration> time_limit;
  // Asked at every tick; true ends the child's tree.
  std::function<bool()> cancel_requested;
  // Called at every tick while the child runs, with the output so far.
  std::function<void(const ChildProgress&)> on_tick;
  // The first tick comes at once, then one per interval.
  std::chrono::steady_clock::duration tick_interval = std::chrono::milliseconds(50);
  std::chrono::milliseconds kill_grace = kProcessTreeKillGrace;
  std::chrono::milliseconds drain_after_exit = kOutputDrainAfterExit;
  // Bytes kept per output stream; the rest is read and dropped, and the stream is marked.
  std::size_t output_limit = std::numeric_limits<std::size_t>::max();
  // Once the child has exited (and its output is drained), what is left of its process group
  // (a grandchild holding a pipe, a daemon it started) is killed before the child is reaped.
  bool end_group_after_exit = false;
  // When set, standard output goes here as it arrives instead of into the result.
  const ChildStdoutSink* stdout_sink = nullptr;
  // After standard output was read, this long passes before the next wait for it, and its pipe
  // is grown to hold what the child writes meanwhile: a child that writes a long output a few
  // kilobytes at a time is then read in large pieces, and each wake-up costs both sides more
  // than the read itself. Zero reads as soon as anything arrives.
  std::chrono::microseconds gather_output{0};
};

enum class ChildEnding { Exited, Cancelled, TimedOut, Stopped };

struct ChildRunResult {
  ExitStatus status;
  ChildEnding ending = ChildEnding::Exited;
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool stdout_truncated = false;
  bool stderr_truncated = false;
  // The child exited but a pipe was still open when the drain after its exit ran out: a
  // descendant held it, so the output may be incomplete.
  bool output_held_open = false;
};

// Where a run failed: starting the child, writing its input, reading its output or waiting
// for it. The child's tree has been ended and reaped in every case.
struct ChildRunError {
  enum class Stage { Start, Input, Read, Wait };
  Stage stage;
  int error_number;
};

// Starts the command and runs it to its end in the calling thread: its output pipes are
// drained together while the input is written, so no pipe can fill up and stall the child.
// A cancellation or the time limit ends the child's whole tree (SIGTERM, grace, SIGKILL).
std::expected<ChildRunResult, ChildRunError> run_child(const ChildCommand& command,
                                                       const ChildRunOptions& options = {});

}  // namespace vellumark::platform
