#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The compatibility report, the three live checks and whether gh can be found.
std::vector<CommandHandler> tool_compatibility_commands();

}  // namespace vellumark
