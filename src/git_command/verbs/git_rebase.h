#pragma once

// "git rebase" of a named branch onto a commit.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Switches to the branch and replays onto `upstream` its commits that `upstream` lacks. Both
// come after "--end-of-options": a branch named like an option stays a branch.
GitArguments rebase_branch_arguments(const std::string& upstream, const std::string& branch);

}  // namespace vellumark
