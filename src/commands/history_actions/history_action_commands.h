#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The planned commit actions (reset, revert, cherry-pick and selections) and undo and redo.
std::vector<CommandHandler> history_action_commands();

}  // namespace vellumark
