#pragma once

// "git mergetool": the merge tool of git's configuration on one conflicted file.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Without asking first ("--no-prompt"); the path as a literal pathspec after "--".
GitArguments mergetool_arguments(const std::string& path);

}  // namespace vellumark
