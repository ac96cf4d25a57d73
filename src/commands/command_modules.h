#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Every command implemented in this build, from all command modules.
std::vector<CommandHandler> all_command_handlers();

}  // namespace vellumark
