#pragma once

// Where a new linked worktree goes: one plain folder name under a canonical parent, never inside
// a git directory, and nothing there yet.

#include <filesystem>
#include <string>

#include "errors/app_error.h"

namespace vellumark {

// The canonical parent joined with the trimmed folder name. Refused: what the clone destination
// refuses, a folder named ".git" in any letter case or "@" (which git cannot make a worktree
// of), a ".git" anywhere in the parent's canonical path, and anything at the destination, a
// link that points nowhere included.
Result<std::filesystem::path> resolve_worktree_destination(const std::string& parent,
                                                           const std::string& directory_name);

// Refused when the destination lies in one of the repository's git directories.
Result<void> ensure_outside_git_directories(const std::filesystem::path& destination,
                                            const std::filesystem::path& git_directory,
                                            const std::filesystem::path& common_directory);

}  // namespace vellumark
