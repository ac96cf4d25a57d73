#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The changing commands of the working tree: entries, the image preview, staging and
// unstaging, discarding, untracking, ignoring and the merge tool.
std::vector<CommandHandler> working_tree_action_commands();

}  // namespace vellumark
