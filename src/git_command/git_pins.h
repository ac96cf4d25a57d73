#pragma once

#include "platform/child_command.h"

namespace vellumark {

// The configuration every git run is given on its command line, after the repository
// arguments: a repository's own configuration must not make a read start a program.
// core.fsmonitor names a hook program on this system, so it is always off.
void add_pinned_configuration(platform::ChildCommand& command);

}  // namespace vellumark
