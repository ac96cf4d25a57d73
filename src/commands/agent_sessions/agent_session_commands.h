#pragma once

#include <vector>

#include "commands/command_context.h"
#include "lib/stoppable_sessions.h"

namespace vellumark {

// The running Claude Code and Codex sessions, by provider and then id, byte by byte.
std::vector<RunningAgent> order_running_agents(std::vector<RunningAgent> agents);

// The agents that run now, and an agent started in a terminal.
std::vector<CommandHandler> agent_session_commands();

}  // namespace vellumark
