#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The reference listing.
std::vector<CommandHandler> reference_commands();

}  // namespace vellumark
