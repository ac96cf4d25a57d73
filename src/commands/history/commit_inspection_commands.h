#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Commit details and comparisons.
std::vector<CommandHandler> commit_inspection_commands();

}  // namespace vellumark
