#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// The remote definitions, fetching, pulling and pushing.
std::vector<CommandHandler> remote_commands();
// The workflow-branch and stack pushes, tag pushes, remote deletions and tag reconciliation.
std::vector<CommandHandler> remote_push_commands();

}  // namespace vellumark
