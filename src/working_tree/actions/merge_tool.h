#pragma once

#include <string>

#include "errors/app_error.h"

namespace vellumark {

// The merge tool of git's configuration on one conflicted file, waited for as long as the user
// keeps it open: a tracked run of the console, which can cancel it; no input, no time limit.
// With no tool configured it is refused before git runs; git's copies of the file's versions
// never land in the working tree, and no backup of the file is left there.
Result<void> open_merge_tool_work(const std::string& path, const std::string& file_path);

}  // namespace vellumark
