#pragma once

// Working-tree paths from the interface, kept inside the working tree: a textual check of the
// relative path, then a resolution beneath the worktree folder that follows links only while
// they stay inside it (no absolute link target, no ".." that climbs out), so what a check
// accepts is the folder the change is then made in, with no window between the two.

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "platform/unique_fd.h"

namespace vellumark {

// Refused: blank (after trimming Unicode white space; the path itself is used untrimmed),
// absolute, a drive prefix, a ".." or ".git" component; both "/" and "\" separate components
// here. With `allow_current_folder` false a "." component is refused too.
bool is_confined_relative_path(std::string_view path, bool allow_current_folder);

// The folder holding a path's last name, opened beneath the worktree folder.
struct ConfinedParent {
  platform::UniqueFd folder;
  std::string name;  // empty when the path names the worktree folder itself
};

// The worktree folder; an I/O error's text when it cannot be opened.
Result<platform::UniqueFd> open_worktree_folder(const std::filesystem::path& worktree);

// Errors are errno values: EXDEV when the way leads out of the worktree or into its ".git"
// folder, ENOTDIR when a component is no folder, ENOENT when one is missing.
struct ConfinedOpen {
  ConfinedParent parent;
  int error = 0;
};
ConfinedOpen open_confined_parent(int worktree, std::string_view path);

// The entry itself, opened beneath the worktree folder with links followed while they stay
// inside and out of its ".git" folder; invalid with errno set otherwise (EXDEV for a link
// leading out).
platform::UniqueFd open_confined(int worktree, std::string_view path, int flags);

// The real path an open descriptor names.
std::filesystem::path descriptor_path(int fd);

// The I/O error's text as a GitFailed.
AppError io_error(int error_number);

}  // namespace vellumark
