#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "platform/child_command.h"

namespace vellumark {

// Where a streamed run's standard output goes as it arrives.
struct ChildStdoutSink {
  // How many more bytes the sink takes; no read pulls more than that out of the pipe.
  std::function<std::size_t()> room;
  // Takes the next bytes; false stops the run (both pipes are closed and the child's tree ended).
  std::function<bool(std::string_view bytes)> take;
};

// How a streamed run ended. A stopped run's exit code says nothing.
struct StreamedChildRun {
  std::uint32_t exit_code = 0;
  bool stopped = false;
  std::string stderr_bytes;
};

// Standard error kept of a streamed run; git's messages are far shorter.
inline constexpr std::size_t kStreamedRunStderrBytes = 65'536;

// Starts the prepared command with no standard input and hands its standard output to the
// sink piece by piece, keeping standard error up to its cap. A command that cannot start is
// GitUnavailable; one that outlives the deadline is ended and gives GitFailed with the
// deadline's message.
Result<StreamedChildRun> stream_child_output(platform::ChildCommand command,
                                             const ChildStdoutSink& sink,
                                             const GitRunDeadline& deadline);

}  // namespace vellumark
