#pragma once

// "git write-tree": the index written as a tree object, its id printed.

#include "git_command/git_runner.h"

namespace vellumark {

GitArguments write_tree_arguments();

}  // namespace vellumark
