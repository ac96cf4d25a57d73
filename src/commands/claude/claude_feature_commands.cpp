/*
 * Offers the Claude Code features that sit beside a conversation. The two MCP commands work on a
 * session looked up by its id in the shared registry, while the model list and plug-in commands
 * start from an executable path and need no session. Opening the login terminal is bound directly
 * to its work function.
 */
#include "commands/claude/claude_feature_commands.h"

#include "claude/claude_login_terminal.h"
#include "claude/claude_mcp_servers.h"
#include "claude/claude_model_list.h"
#include "claude/claude_plugin_command.h"

namespace vellumark {
namespace {

// On the blocking pool: Claude Code runs twice at most, each run bounded.
std::vector<std::string> query_claude_models(const CommandContext&,
                                             const contract::QueryClaudeModelsArguments& args) {
  return claude::query_claude_models_work(args.executable_path);
}

std::expected<std::vector<claude::McpServerStatus>, std::string> query_claude_mcp_servers(
    const CommandContext& context, const contract::QueryClaudeMcpServersArguments& args) {
  // The registry is dereferenced here, so the application state must already hold it when the MCP
  // commands run.
  return claude::query_claude_mcp_status(*context.state->claude_sessions, args.session_id);
}

std::expected<void, std::string> manage_claude_mcp_server(
    const CommandContext& context, const contract::ManageClaudeMcpServerArguments& args) {
  return claude::manage_claude_mcp_server_action(*context.state->claude_sessions, args.session_id,
                                                 args.name, args.action);
}

std::expected<std::string, std::string> run_claude_plugin_command(
    const CommandContext&, const contract::RunClaudePluginCommandArguments& args) {
  auto run = claude::prepare_claude_plugin_command(args.executable_path, args.cwd, args.operation,
                                                   args.target);
  // Preparing comes first and can refuse the request. Its error is returned at once, and nothing
  // is run.
  if (!run) return std::unexpected(std::move(run.error()));
  // Only a successfully prepared command gets here, and its output or error is returned as it
  // stands.
  return claude::run_claude_plugin_command_task(*run);
}

}  // namespace

std::vector<CommandHandler> claude_feature_commands() {
  using namespace contract;
  // The login entry passes just the executable path, so that work function needs neither the
  // context nor the argument record.
  return {command(claude::open_claude_login_terminal, &StartClaudeLoginArguments::executable_path),
          command(query_claude_models), command(query_claude_mcp_servers),
          command(manage_claude_mcp_server), command(run_claude_plugin_command)};
}

}  // namespace vellumark
