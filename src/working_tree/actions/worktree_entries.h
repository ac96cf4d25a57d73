#pragma once

// Files and folders of the working tree created, renamed and deleted from the file tree. No git
// runs and nothing is journaled; every change stays inside the worktree folder.

#include <string>

#include "errors/app_error.h"

namespace vellumark {

Result<void> create_worktree_file_work(const std::string& path, const std::string& file_path);
Result<void> create_worktree_directory_work(const std::string& path,
                                            const std::string& directory_path);
// Never replaces an entry at the new path, also one made after the check.
Result<void> rename_worktree_entry_work(const std::string& path, const std::string& old_path,
                                        const std::string& new_path);
// A link is removed itself, wherever it points; what it names stays. A folder only when it is
// empty.
Result<void> delete_worktree_entry_work(const std::string& path, const std::string& entry_path,
                                        bool is_directory);

}  // namespace vellumark
