#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// query_git_read_backend and configure_git_read_backend.
std::vector<CommandHandler> read_backend_commands();

}  // namespace vellumark
