/*
 * Supplies the bare argument list, with no options or operands.
 */
#include "git_command/verbs/git_write_tree.h"

namespace vellumark {

GitArguments write_tree_arguments() { return {"write-tree"}; }

}  // namespace vellumark
