#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// One pull request's details, changed files and linked tickets, and the comparisons of list
// rows against their target branches.
std::vector<CommandHandler> pull_request_detail_commands();

}  // namespace vellumark
