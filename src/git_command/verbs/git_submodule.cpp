/*
 * Hands git one shell command line to run inside each checked-out submodule.
 */
#include "git_command/verbs/git_submodule.h"

namespace vellumark {

GitArguments submodule_changes_arguments() {
  return {"submodule", "foreach", "--quiet", "--recursive",
          "git status --porcelain --untracked-files=all"};
}

}  // namespace vellumark
