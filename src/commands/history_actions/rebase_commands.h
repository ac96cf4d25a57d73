#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The rebases onto a target, of another branch and of a selection, each as plan and execute,
// and the clean-up of what an earlier history action left behind.
std::vector<CommandHandler> rebase_commands();

}  // namespace vellumark
