#pragma once

#include <string>

#include "errors/app_error.h"

namespace vellumark {

// The merge tool of git's configuration on one conflicted file, waited for as long as the user
// keeps it open: a tracked run of the console, which can cancel it; no input, no time limit.
Result<void> open_merge_tool_work(const std::string& path, const std::string& file_path);

}  // namespace vellumark
