#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Commit search and the history page around a chosen commit.
std::vector<CommandHandler> history_search_commands();

}  // namespace vellumark
