#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The stashes and the reflog of lost commits.
std::vector<CommandHandler> stash_commands();

}  // namespace vellumark
