#pragma once

#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

// The tracked files of the selected files and folders leave the index and stay on disk, as one
// undoable step.
Result<void> untrack_working_tree_paths_work(const std::string& path,
                                             const std::vector<std::string>& paths);

}  // namespace vellumark
