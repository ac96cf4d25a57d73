#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Attachments of agent turns stored in the private attachment folder, and the empty folder a
// session without a repository works in.
std::vector<CommandHandler> agent_attachment_commands();

}  // namespace vellumark
