#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// query_git_operation_log, clear_git_operation_log and cancel_git_operation.
std::vector<CommandHandler> git_operation_log_commands();

}  // namespace vellumark
