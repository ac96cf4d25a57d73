#include "git_command/verbs/git_clean.h"

namespace vellumark {

// No "-x": what git ignores is the user's (build output, secrets) and is never taken.
GitArguments clean_untracked_arguments() { return {"clean", "-fd"}; }

}  // namespace vellumark
