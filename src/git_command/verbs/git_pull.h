#pragma once

// "git pull" of one branch of a remote.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// A fast-forward of the current branch to the remote's branch, with progress and never a
// rebase, whatever the configuration says. Both names come after "--end-of-options".
GitArguments pull_fast_forward_arguments(const std::string& remote,
                                         const std::string& remote_branch);

}  // namespace vellumark
