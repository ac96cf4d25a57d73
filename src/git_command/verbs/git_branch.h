#pragma once

// "git branch": local branches made, moved, renamed, deleted and given an upstream. Names come
// after "--end-of-options" (or are an option's value), so none is ever read as an option.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

GitArguments branch_create_arguments(const std::string& branch, const std::string& commit);
// Moves an existing branch, whatever it held.
GitArguments branch_force_arguments(const std::string& branch, const std::string& commit);
GitArguments branch_rename_arguments(const std::string& branch, const std::string& new_branch);
// Deletes the branch without git's own merge check.
GitArguments branch_delete_arguments(const std::string& branch);
GitArguments branch_unset_upstream_arguments(const std::string& branch);
GitArguments branch_set_upstream_arguments(const std::string& branch, const std::string& upstream);
// A new branch at the upstream (a remote-tracking name), tracking it.
GitArguments branch_track_arguments(const std::string& branch, const std::string& upstream);

}  // namespace vellumark
