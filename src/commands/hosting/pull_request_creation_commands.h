#pragma once

#include <vector>

#include "commands/command_context.h"

namespace vellumark {

// Opening a pull request from a branch (the form's options and the creation) and checking a
// pull request's head out into a new linked worktree.
std::vector<CommandHandler> pull_request_creation_commands();

}  // namespace vellumark
