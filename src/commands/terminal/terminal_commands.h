#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Terminals: start, input, size, process and stop of pseudo-terminal sessions.
std::vector<CommandHandler> terminal_commands();

}  // namespace vellumark
