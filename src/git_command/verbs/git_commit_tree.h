#pragma once

// "git commit-tree": a commit made from a tree and its parents alone, touching no reference.

#include <string>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// Parents in order, the first being the branch the commit goes onto; the message as the value
// of "-m".
GitArguments commit_tree_arguments(const std::string& tree, const std::vector<std::string>& parents,
                                   const std::string& message);

}  // namespace vellumark
