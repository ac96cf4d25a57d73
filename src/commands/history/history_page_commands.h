#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The pages of the commit history.
std::vector<CommandHandler> history_page_commands();

}  // namespace vellumark
