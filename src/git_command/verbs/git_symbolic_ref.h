#pragma once

// "git symbolic-ref": what HEAD points at.

#include <filesystem>

#include "git_command/git_runner.h"

namespace vellumark {

// The short name of the branch HEAD points at; git fails quietly for a detached HEAD.
GitRun head_branch_run(const std::filesystem::path& repository);
// The full name ("refs/heads/main") of the branch HEAD points at; git fails quietly for a
// detached HEAD.
GitRun head_reference_run(const std::filesystem::path& repository);

}  // namespace vellumark
