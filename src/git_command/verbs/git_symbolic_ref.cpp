/*
 * Builds two runs that read HEAD's target without resolving it to a commit, so an unborn branch is
 * named too.
 */
#include "git_command/verbs/git_symbolic_ref.h"

namespace vellumark {

GitRun head_branch_run(const std::filesystem::path& repository) {
  return repository_run(repository, {"symbolic-ref", "--quiet", "--short", "HEAD"});
}

GitRun head_reference_run(const std::filesystem::path& repository) {
  return repository_run(repository, {"symbolic-ref", "--quiet", "HEAD"});
}

}  // namespace vellumark
