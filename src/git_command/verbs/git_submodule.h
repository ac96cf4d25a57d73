#pragma once

// "git submodule": what the submodules hold.

#include "git_command/git_runner.h"

namespace vellumark {

// The short status of every submodule, nested ones too, quietly: nothing printed when none
// has a change or an untracked file.
GitArguments submodule_changes_arguments();

}  // namespace vellumark
