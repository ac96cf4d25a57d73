#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The polled transcript of an agent session.
std::vector<CommandHandler> agent_transcript_commands();

}  // namespace vellumark
