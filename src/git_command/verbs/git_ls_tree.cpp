/*
 * Builds the run listing a commit's files from the root, descending into every folder.
 */
#include "git_command/verbs/git_ls_tree.h"

namespace vellumark {

GitRun tree_paths_run(const std::filesystem::path& repository, const std::string& commit) {
  return repository_run(repository, "ls-tree", {"-r", "-z", "--full-tree", "--name-only", commit});
}

}  // namespace vellumark
