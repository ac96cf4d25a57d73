#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The remote definitions and fetching all remotes.
std::vector<CommandHandler> remote_commands();

}  // namespace vellumark
