#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The commands and skills the agent CLIs would offer in a working folder.
std::vector<CommandHandler> local_agent_command_commands();

}  // namespace vellumark
