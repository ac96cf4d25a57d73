#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "errors/app_error.h"
#include "git_command/child_output_stream.h"
#include "git_command/git_runner.h"
#include "platform/child_command.h"

namespace vellumark {

// A git run whose standard output was read only up to a bound.
struct BoundedGitOutput {
  std::uint32_t exit_code = 0;
  // At most the bound plus one byte: that one byte tells output of exactly the bound from more.
  std::string stdout_bytes;
  std::string stderr_bytes;
  // More than the bound arrived: reading stopped there and the child's tree was ended, so the
  // exit code says nothing.
  bool stdout_over_limit = false;

  bool succeeded() const { return !stdout_over_limit && exit_code == 0; }
};

// Standard error kept of a bounded run; git's messages are far shorter.
inline constexpr std::size_t kBoundedRunStderrBytes = kStreamedRunStderrBytes;

// Starts the prepared git command (program, arguments and working folder as the caller set
// them) and reads its output without ever holding more than `stdout_limit` + 1 bytes of
// standard output. A git that cannot start is GitUnavailable; one that outlives the deadline
// is ended and gives GitFailed with the deadline's message.
Result<BoundedGitOutput> run_git_bounded(platform::ChildCommand command, std::size_t stdout_limit,
                                         const GitRunDeadline& deadline = kGitQueryDeadline);

}  // namespace vellumark
