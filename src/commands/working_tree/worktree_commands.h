#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The linked worktrees: listing, creating, the removal's plan, removing and pruning.
std::vector<CommandHandler> worktree_commands();

}  // namespace vellumark
