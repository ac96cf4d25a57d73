#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The setup state and the SSH key setup for GitHub.
std::vector<CommandHandler> onboarding_commands();

}  // namespace vellumark
