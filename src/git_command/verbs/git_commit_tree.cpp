/*
 * Assembles the arguments of a commit built from a tree: parents A and B give "-p", "A", "-p",
 * "B", and an empty list makes a root commit.
 */
#include "git_command/verbs/git_commit_tree.h"

namespace vellumark {

GitArguments commit_tree_arguments(const std::string& tree, const std::vector<std::string>& parents,
                                   const std::string& message) {
  GitArguments arguments = {"commit-tree", tree};
  for (const std::string& parent : parents) {
    arguments.push_back("-p");
    arguments.push_back(parent);
  }
  arguments.push_back("-m");
  arguments.push_back(message);
  return arguments;
}

}  // namespace vellumark
