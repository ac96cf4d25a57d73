/*
 * Builds the pull arguments; with "--ff-only" git fails on diverged histories instead of making a
 * merge.
 */
#include "git_command/verbs/git_pull.h"

namespace vellumark {

GitArguments pull_fast_forward_arguments(const std::string& remote,
                                         const std::string& remote_branch) {
  return {"pull", "--progress", "--ff-only", "--no-rebase", "--end-of-options",
          remote, remote_branch};
}

}  // namespace vellumark
