/*
 * Returns the verb alone, leaving git's defaults to decide the rest.
 */
#include "git_command/verbs/git_init.h"

namespace vellumark {

GitArguments init_arguments() { return {"init"}; }

}  // namespace vellumark
