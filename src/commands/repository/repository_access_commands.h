#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Opening, initialising and cloning repositories, and restoring the session.
std::vector<CommandHandler> repository_access_commands();

}  // namespace vellumark
