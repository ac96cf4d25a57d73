#include "git_command/verbs/git_merge_base.h"

#include "git_command/git_runner.h"

namespace vellumark {

Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"merge-base", "--is-ancestor", "--end-of-options", ancestor, descendant};
  GitOutput output = VM_TRY(run_git(run));
  return output.succeeded();
}

}  // namespace vellumark
