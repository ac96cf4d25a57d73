/*
 * Builds the reset arguments; mode and commit pass through unchecked.
 */
#include "git_command/verbs/git_reset.h"

namespace vellumark {

GitArguments reset_arguments(std::string_view mode_option, const std::string& commit) {
  return {"reset", std::string(mode_option), commit, "--"};
}

}  // namespace vellumark
