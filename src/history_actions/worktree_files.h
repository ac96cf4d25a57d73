#pragma once

// Files of a working tree read, written and removed by a path relative to its root, one
// folder at a time without following any symbolic link, so nothing outside the working tree is
// ever read or written: a path through a linked folder names no file of the working tree. A
// symbolic link is read and written as a link (mode "120000", its target as content), never
// through; the executable bit is read and written as the mode "100755".

#include <cstddef>
#include <cstdint>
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

// What lies at a path of the working tree, read without following any link. `error` says why
// nothing was read: ENOENT when nothing is there, ELOOP or ENOTDIR when a folder on the way is
// a link or no folder, EISDIR or EINVAL when it is no file. A link reads as its target.
struct WorktreeFileRead {
  int error = 0;
  bool link = false;
  bool executable = false;
  std::uint64_t size = 0;  // the file's whole size, of which `bytes` holds at most the limit
  std::string bytes;
};
Result<WorktreeFileRead> read_worktree_file_prefix(const std::filesystem::path& root,
                                                   std::string_view path, std::size_t limit);

// Writes the state in place of whatever file or link is there (never into what a link names),
// creating missing folders; absent removes the file or link.
Result<void> write_worktree_file(const std::filesystem::path& root, std::string_view path,
                                 const SideState& state);

}  // namespace vellumark
