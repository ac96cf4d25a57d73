#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The interactive rebase actions (fixup, edit) and the interactive rebase plan, each as plan
// and execute.
std::vector<CommandHandler> interactive_rebase_commands();

}  // namespace vellumark
