#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The commands that reach a hosting service through its provider: the repository view, one
// run's details and one job's log.
std::vector<CommandHandler> hosting_provider_commands();

}  // namespace vellumark
