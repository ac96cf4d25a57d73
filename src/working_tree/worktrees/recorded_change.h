#pragma once

// A worktree change git makes (add, remove, prune), in the git operation log whatever its
// outcome; a failure carries git's standard error, trimmed.

#include <filesystem>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

Result<void> run_recorded_change(const std::filesystem::path& repository,
                                 const GitArguments& arguments);

}  // namespace vellumark
