#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The remote definitions, fetching, pulling and pushing.
std::vector<CommandHandler> remote_commands();

}  // namespace vellumark
