/*
 * Builds argument lists for "git branch" and runs nothing itself; the caller puts them into a run.
 */
#include "git_command/verbs/git_branch.h"

namespace vellumark {

// Without "-f" git refuses a branch name that already exists.
GitArguments branch_create_arguments(const std::string& branch, const std::string& commit) {
  return {"branch", "--end-of-options", branch, commit};
}

GitArguments branch_force_arguments(const std::string& branch, const std::string& commit) {
  return {"branch", "-f", "--end-of-options", branch, commit};
}

// "-m" likewise refuses when the new name is taken, so a rename does not overwrite another branch.
GitArguments branch_rename_arguments(const std::string& branch, const std::string& new_branch) {
  return {"branch", "-m", "--end-of-options", branch, new_branch};
}

GitArguments branch_delete_arguments(const std::string& branch) {
  return {"branch", "-D", "--", branch};
}

GitArguments branch_unset_upstream_arguments(const std::string& branch) {
  return {"branch", "--unset-upstream", "--end-of-options", branch};
}

GitArguments branch_set_upstream_arguments(const std::string& branch, const std::string& upstream) {
  // The upstream is the option's value.
  return {"branch", "--set-upstream-to", upstream, "--end-of-options", branch};
}

// The order matters: the new branch comes first, then its start point, which "--track" also makes
// its upstream.
GitArguments branch_track_arguments(const std::string& branch, const std::string& upstream) {
  return {"branch", "--track", "--end-of-options", branch, upstream};
}

}  // namespace vellumark
