/*
 * Builds the runs that put a name to git for judgement; the verdict comes from running them, not
 * from here.
 */
#include "git_command/verbs/git_check_ref_format.h"

namespace vellumark {

GitRun check_branch_name_run(const std::filesystem::path& repository, const std::string& name) {
  return repository_run(repository, "check-ref-format", {"--branch", name});
}

GitRun check_ref_name_run(const std::filesystem::path& repository, const std::string& reference) {
  return repository_run(repository, "check-ref-format", {reference});
}

}  // namespace vellumark
