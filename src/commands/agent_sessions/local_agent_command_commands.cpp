/*
 * Answers one command by listing the local agent commands for a provider and working folder.
 */
#include "commands/agent_sessions/local_agent_command_commands.h"

#include "agent_sessions/local_agent_commands.h"

namespace vellumark {
namespace {

std::vector<agent_sessions::LocalAgentCommand> list_local_agent_commands(
    const CommandContext&, const contract::ListLocalAgentCommandsArguments& args) {
  // The home folder is looked up on every call and passed in, so the listing itself takes it as a
  // plain argument.
  return agent_sessions::list_local_agent_commands(args.provider, args.cwd,
                                                   agent_sessions::local_commands_home());
}

}  // namespace

std::vector<CommandHandler> local_agent_command_commands() {
  return {command(list_local_agent_commands)};
}

}  // namespace vellumark
