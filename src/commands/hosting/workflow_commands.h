#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Manual workflow runs and run actions: dispatch, its definition, tags and environments, rerun
// and cancel.
std::vector<CommandHandler> workflow_commands();

}  // namespace vellumark
