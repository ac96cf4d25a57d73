/*
 * Builds the command for a Claude Code session that exchanges JSON lines with this process over
 * pipes. The arguments are assembled first, then joined with the directory, environment and pipes.
 * Nothing is started here; the caller runs the returned command.
 */
#include "claude/claude_launch.h"

#include "git_command/background_command.h"
#include "git_command/tool_search_path.h"

namespace vellumark::claude {

std::vector<std::string> claude_session_args(const std::optional<std::string>& resume_session_id,
                                             const std::filesystem::path& mcp_config_path,
                                             std::string_view permission_mode) {
  // With stream-json in both directions, messages can be written and events read while the process
  // runs. The permission tool is also listed as allowed, so that calling it does not itself need
  // permission.
  std::vector<std::string> args = {"--print",
                                   "--output-format",
                                   "stream-json",
                                   "--verbose",
                                   "--input-format",
                                   "stream-json",
                                   "--permission-mode",
                                   std::string(permission_mode),
                                   "--mcp-config",
                                   mcp_config_path.string(),
                                   "--permission-prompt-tool",
                                   std::string(kPermissionPromptTool),
                                   "--allowedTools",
                                   std::string(kPermissionPromptTool),
                                   "--include-partial-messages"};
  if (resume_session_id) {
    args.emplace_back("--resume");
    args.push_back(*resume_session_id);
  }
  return args;
}

platform::ChildCommand claude_session_command(const ClaudeLaunch& launch) {
  platform::ChildCommand command = background_command_for_path(launch.executable);
  command.args(claude_session_args(launch.resume_session_id, launch.mcp_config_path,
                                   launch.permission_mode));
  command.current_dir(launch.cwd);
  command.set_env("PATH", tool_search_path());
  if (launch.session_recap) {
    command.set_env("CLAUDE_CODE_ENABLE_AWAY_SUMMARY", "1");
  } else {
    // The child would otherwise inherit the variable from this process, and the recap could stay
    // on although the launch turns it off.
    command.remove_env("CLAUDE_CODE_ENABLE_AWAY_SUMMARY");
  }
  // Both output pipes have to be read while the child runs, since a full pipe blocks its writer.
  command.stdin_from(platform::ChildInput::Pipe)
      .stdout_to(platform::ChildOutput::Pipe)
      .stderr_to(platform::ChildOutput::Pipe);
  return command;
}

}  // namespace vellumark::claude
