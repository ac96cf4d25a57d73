#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Fast-forward, the merge plans and the merges (into HEAD and into another branch).
std::vector<CommandHandler> merge_action_commands();

}  // namespace vellumark
