#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// show_main_window and the four diagnostics-log commands.
std::vector<CommandHandler> application_commands();

}  // namespace vellumark
