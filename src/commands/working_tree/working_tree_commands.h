#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The reads of the working tree: its status and its file tree.
std::vector<CommandHandler> working_tree_commands();

}  // namespace vellumark
