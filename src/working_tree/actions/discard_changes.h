#pragma once

// Local changes thrown away: nothing is journaled, what goes is gone.

#include <filesystem>
#include <string>

#include "errors/app_error.h"

namespace vellumark {

// A tracked file gets its index content back (staged changes stay); an untracked file is
// deleted. Staged-only, conflicted and ignored files are refused.
Result<void> discard_working_tree_path_work(const std::string& path, const std::string& file_path);
// Every deletion target is checked before anything changes; then "reset --hard HEAD" and the
// untracked files deleted, or before the first commit the staged entries removed and every
// listed file deleted. Ignored files stay.
Result<void> discard_all_working_tree_changes_work(const std::string& path);

// The checks of remove_untracked_file alone: the file it would delete is there, a file or a
// link, and inside the worktree.
Result<void> check_untracked_file(const std::filesystem::path& worktree,
                                  const std::string& file_path);
// Deletes one file or link (never a folder) whose real parent folder lies inside the worktree.
Result<void> remove_untracked_file(const std::filesystem::path& worktree,
                                   const std::string& file_path);

}  // namespace vellumark
