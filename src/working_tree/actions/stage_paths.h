#pragma once

// Whole files and folders moved between the working tree and the index, each change one git
// run and, when the index really changed, one undoable entry of the journal.

#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

Result<void> stage_working_tree_paths_work(const std::string& path,
                                           const std::vector<std::string>& paths);
// Refused whole while any conflicted file still holds markers.
Result<void> stage_all_working_tree_changes_work(const std::string& path);
// From HEAD; before the first commit the entries are removed and the files stay untracked.
Result<void> unstage_working_tree_paths_work(const std::string& path,
                                             const std::vector<std::string>& paths);

}  // namespace vellumark
