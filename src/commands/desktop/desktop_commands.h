#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Facts of the desktop the application runs on.
std::vector<CommandHandler> desktop_commands();

}  // namespace vellumark
