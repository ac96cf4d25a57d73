#pragma once

// "git switch": HEAD onto a branch or a commit, never guessing a remote branch.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

GitArguments switch_branch_arguments(const std::string& branch);
GitArguments switch_detached_arguments(const std::string& commit);
// HEAD onto the unborn branch, the index and working tree emptied of tracked files.
GitArguments switch_orphan_arguments(const std::string& branch);
// Creates the branch at the commit and switches to it.
GitArguments switch_create_arguments(const std::string& branch, const std::string& commit);

// Creates the branch tracking the remote-tracking branch and switches to it.
GitArguments switch_track_arguments(const std::string& branch, const std::string& remote_branch);

}  // namespace vellumark
