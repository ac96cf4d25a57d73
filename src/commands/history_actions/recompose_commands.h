#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Recomposing the checked-out branch: the session around it (the branch's safety ref) and the
// commit reorder as plan and execute, and the squash of a selection.
std::vector<CommandHandler> recompose_commands();

}  // namespace vellumark
