#include "git_command/verbs/git_rebase.h"

namespace vellumark {

GitArguments rebase_branch_arguments(const std::string& upstream, const std::string& branch) {
  return {"rebase", "--end-of-options", upstream, branch};
}

}  // namespace vellumark
