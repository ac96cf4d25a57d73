/*
 * Builds the "merge-base" runs and answers the ancestor question from the exit code alone.
 */
#include "git_command/verbs/git_merge_base.h"

#include "git_command/git_runner.h"

namespace vellumark {

GitRun is_ancestor_run(const std::filesystem::path& repository, const std::string& ancestor,
                       const std::string& descendant) {
  return repository_run(repository, "merge-base",
                        {"--is-ancestor", "--end-of-options", ancestor, descendant});
}

GitRun merge_base_run(const std::filesystem::path& repository, const std::string& first,
                      const std::string& second) {
  return repository_run(repository, "merge-base", {"--end-of-options", first, second});
}

Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant) {
  GitOutput output = VM_TRY(run_git(is_ancestor_run(repository, ancestor, descendant)));
  // Exit code 1 and a failure such as 128 both become false, so false does not prove that the
  // commits are unrelated.
  return output.succeeded();
}

}  // namespace vellumark
