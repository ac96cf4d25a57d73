#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The plan and execution of recovering an interrupted Git operation.
std::vector<CommandHandler> operation_recovery_commands();

}  // namespace vellumark
