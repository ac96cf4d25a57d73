#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Recomposing the checked-out branch: the session around it (the branch's safety ref), the
// commit reorder as plan and execute, the squash of a selection and the reword of one commit.
std::vector<CommandHandler> recompose_commands();

}  // namespace vellumark
