#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// What Claude Code offers besides a session: the sign-in terminal, the model list, the MCP
// servers of a running session and the plug-in commands.
std::vector<CommandHandler> claude_feature_commands();

}  // namespace vellumark
