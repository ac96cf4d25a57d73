#pragma once

// "git init": a repository made in a folder.

#include "git_command/git_runner.h"

namespace vellumark {

// A new repository in the folder the run starts in, or that folder's repository initialized
// again, which git leaves as it was.
GitArguments init_arguments();

}  // namespace vellumark
