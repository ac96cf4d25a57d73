#pragma once

// Local changes thrown away: nothing is journaled, what goes is gone.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"

namespace vellumark {

// A tracked file gets its index content back (staged changes stay); an untracked file is
// deleted. Staged-only, conflicted and ignored files are refused. With `expected_worktree`, the
// worktree_fingerprint of the file when the user was asked, a file changed since refuses.
Result<void> discard_working_tree_path_work(
    const std::string& path, const std::string& file_path,
    const std::optional<std::string>& expected_worktree = std::nullopt);
// Every deletion target is checked before anything changes; then "reset --hard HEAD" and the
// untracked files deleted, or before the first commit the staged entries removed and every
// listed file deleted. Ignored files stay. With `expected_worktree`, the worktree_fingerprint of
// every change when the user was asked, a change made since refuses.
Result<void> discard_all_working_tree_changes_work(
    const std::string& path, const std::optional<std::string>& expected_worktree = std::nullopt);

// What the user is shown when asked to discard one file, or everything without `file_path`:
// the digest that the discard then takes as `expected_worktree`.
Result<std::string> discard_confirmation_fingerprint(const std::string& path,
                                                     const std::optional<std::string>& file_path);

// The checks of remove_untracked_file alone: the file it would delete is there, a file or a
// link, and inside the worktree.
Result<void> check_untracked_file(const std::filesystem::path& worktree,
                                  const std::string& file_path);
// Deletes one file or link (never a folder) whose real parent folder lies inside the worktree.
Result<void> remove_untracked_file(const std::filesystem::path& worktree,
                                   const std::string& file_path);

}  // namespace vellumark
