#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Which agents are installed, and the lookups and listings of their own session stores.
std::vector<CommandHandler> agent_session_store_commands();

}  // namespace vellumark
