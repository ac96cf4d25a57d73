#pragma once

#include <string>

#include <git2.h>

namespace vellumark {

// True when the tree holds an entry at the relative path.
bool tree_has_path(git_tree* tree, const std::string& path);

}  // namespace vellumark
