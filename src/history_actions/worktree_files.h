#pragma once

// Files of a working tree read, written and removed by a path relative to its root, one
// folder at a time without following any symbolic link, so nothing outside the working tree is
// ever read or written: a path through a linked folder names no file of the working tree. A
// symbolic link is read and written as a link (mode "120000", its target as content), never
// through; the executable bit is read and written as the mode "100755".

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history_actions/snapshot_types.h"

namespace vellumark {

// Relative, "/"-separated, with no empty, ".", ".." or ".git" component: the only paths a
// working-tree file may have.
Result<void> check_worktree_path(std::string_view path);

// The file's state: absent when nothing is there or a folder on its way is missing or a link.
Result<SideState> read_worktree_file(const std::filesystem::path& root, std::string_view path);

// Writes the state in place of whatever file or link is there (never into what a link names),
// creating missing folders; absent removes the file or link.
Result<void> write_worktree_file(const std::filesystem::path& root, std::string_view path,
                                 const SideState& state);

}  // namespace vellumark
