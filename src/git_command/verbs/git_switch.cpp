#include "git_command/verbs/git_switch.h"

namespace vellumark {

GitArguments switch_branch_arguments(const std::string& branch) {
  return {"switch", "--no-guess", "--end-of-options", branch};
}

GitArguments switch_detached_arguments(const std::string& commit) {
  return {"switch", "--detach", "--end-of-options", commit};
}

GitArguments switch_orphan_arguments(const std::string& branch) {
  // "--orphan" takes the name as its value.
  return {"switch", "--orphan", branch};
}

GitArguments switch_create_arguments(const std::string& branch, const std::string& commit) {
  // "-c" takes the name as its value, so a name beginning with "-" is never an option.
  return {"switch", "--no-guess", "-c", branch, "--end-of-options", commit};
}

GitArguments switch_track_arguments(const std::string& branch, const std::string& remote_branch) {
  return {"switch", "--no-guess", "--track", "-c", branch, "--end-of-options", remote_branch};
}

}  // namespace vellumark
