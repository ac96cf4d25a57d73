/*
 * Runs a short tool to its end under a time and output limit, and returns its collected output and
 * exit code or one line of error text.
 */
#include "git_command/setup_command.h"

#include "errors/os_error.h"
#include "platform/child_run.h"

namespace vellumark {

std::expected<SetupCommandOutput, std::string> run_setup_command(platform::ChildCommand command,
                                                                 std::chrono::milliseconds limit) {
  // With null input, a tool that reads stdin meets the end of input at once and does not wait for
  // an answer.
  command.stdin_from(platform::ChildInput::Null)
      .stdout_to(platform::ChildOutput::Pipe)
      .stderr_to(platform::ChildOutput::Pipe);
  platform::ChildRunOptions options;
  options.time_limit = limit;
  options.end_group_after_exit = true;
  options.tick_interval = std::chrono::milliseconds(20);
  options.output_limit = kSetupResponseLimit;
  auto run = platform::run_child(command, options);
  if (!run) {
    // Only a failed start reports the system's error text; other failures share one fixed message.
    if (run.error().stage == platform::ChildRunError::Stage::Start) {
      return std::unexpected(os_error_text(run.error().error_number));
    }
    return std::unexpected("Could not read tool output");
  }
  // Checked before truncation, so a run that hits both limits reports the time-out.
  if (run->ending == platform::ChildEnding::TimedOut) {
    return std::unexpected(std::string(kSetupCommandTimedOut));
  }
  if (run->stdout_truncated || run->stderr_truncated) {
    return std::unexpected("Tool output exceeded the setup response limit");
  }
  // A nonzero exit code still arrives as a value, not an error, so callers have to check exit_code
  // themselves.
  return SetupCommandOutput{std::move(run->stdout_bytes), std::move(run->stderr_bytes),
                            static_cast<std::uint32_t>(run->status.code)};
}

}  // namespace vellumark
