#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The pull request inbox and the merged pull requests of a repository.
std::vector<CommandHandler> pull_request_inbox_commands();

}  // namespace vellumark
