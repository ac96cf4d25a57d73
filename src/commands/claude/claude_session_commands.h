#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Claude sessions: start, turns, interrupt, stop, and the answers to permission requests.
std::vector<CommandHandler> claude_session_commands();

}  // namespace vellumark
