/*
 * Sets up what compatibility probes share: the child command, its run options and a private folder
 * to run in. A probe passes the first two to run_child together.
 */
#include "tool_compatibility/probe_runs.h"

#include <fmt/format.h>

#include "errors/os_error.h"
#include "git_command/background_command.h"
#include "git_command/tool_search_path.h"
#include "platform/private_folder.h"

namespace vellumark {

platform::ChildCommand probe_command(const std::string& executable) {
  platform::ChildCommand command = background_command_for_path(executable);
  // Programs that the tool starts by name are then looked up in the same folders.
  command.set_env("PATH", tool_search_path());
  // With null input, a tool that asks a question reads end of file instead of waiting.
  command.stdin_from(platform::ChildInput::Null)
      .stdout_to(platform::ChildOutput::Pipe)
      .stderr_to(platform::ChildOutput::Pipe);
  return command;
}

platform::ChildRunOptions probe_run_options(std::chrono::milliseconds limit,
                                            std::chrono::milliseconds tick) {
  platform::ChildRunOptions options;
  options.time_limit = limit;
  options.tick_interval = tick;
  options.end_group_after_exit = true;
  return options;
}

std::expected<std::filesystem::path, std::string> agent_check_folder(std::string_view label) {
  auto folder = platform::make_private_folder("vellumark-agent-check-");
  if (!folder) {
    return std::unexpected(
        fmt::format("Could not start {}: {}", label, os_error_text(folder.error())));
  }
  return *folder;
}

}  // namespace vellumark
