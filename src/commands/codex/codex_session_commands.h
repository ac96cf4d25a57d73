#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Codex sessions: start, stop, turns, steering, interrupts, answers to the app-server's
// requests, the skills and rate-limit refreshes, and the removal of a saved command rule.
std::vector<CommandHandler> codex_session_commands();

}  // namespace vellumark
