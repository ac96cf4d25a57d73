#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Branches and tags: checkout, creation, reset, renaming, deletion, upstreams, tags.
std::vector<CommandHandler> branch_action_commands();

}  // namespace vellumark
