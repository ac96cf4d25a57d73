/*
 * Builds the argument lists of the merge variants, verb first, and runs nothing itself.
 */
#include "git_command/verbs/git_merge.h"

namespace vellumark {

GitArguments merge_fast_forward_arguments(const std::string& commit) {
  return {"merge", "--ff-only", "--end-of-options", commit};
}

GitArguments merge_fast_forward_to_upstream_arguments(const std::string& upstream) {
  return {"merge", "--ff-only", upstream};
}

GitArguments merge_commit_arguments(const std::string& message, const std::string& commit) {
  // "-m" and its message must precede "--end-of-options"; after it git would take both for
  // commits.
  return {"merge", "--no-edit", "--no-ff", "-m", message, "--end-of-options", commit};
}

GitArguments merge_squash_arguments(const std::string& commit) {
  return {"merge", "--squash", "--end-of-options", commit};
}

}  // namespace vellumark
