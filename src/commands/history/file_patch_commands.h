#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// File patches of commits and comparisons, and line blame.
std::vector<CommandHandler> file_patch_commands();

}  // namespace vellumark
