#pragma once

// The git runs the stash commands share: the changes the user can follow in the git operation
// log, and the read-only look at the working tree before them.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// A run that changes the repository, in the git operation log as the user's operation whatever
// its outcome; its combined output, or its failure with git's text.
Result<std::string> run_logged_stash_git(const std::filesystem::path& repository,
                                         GitArguments arguments);
// The same run with the raw outcome: a non-zero exit is no error yet.
Result<GitOutput> run_recorded_stash_git(const std::filesystem::path& repository,
                                         GitArguments arguments);

// True when git's status shows nothing: no staged, unstaged or untracked change. Standard
// output alone decides, so a warning git prints is no change.
Result<bool> working_tree_is_clean(const std::filesystem::path& repository);

}  // namespace vellumark
