#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Committing the working tree, and the patch of one of its files on either side.
std::vector<CommandHandler> working_tree_commit_commands();

}  // namespace vellumark
