#pragma once

#include "platform/child_command.h"

namespace vellumark {

// A run outside any repository (a clone, the SSH access check) starts in an empty private
// folder, and git is told not to look above it for a repository: the folder the application
// happens to run in may be a repository whose configuration names programs.
void start_outside_any_repository(platform::ChildCommand& command);

}  // namespace vellumark
