#pragma once

#include <filesystem>
#include <string_view>

#include "errors/app_error.h"
#include "platform/window_shell.h"

namespace vellumark {

// Shows a path in the file manager: a folder opens itself; a file is shown selected by the
// desktop's file manager or, where none answers, its folder opens. The file manager is asked
// on a thread of its own with a deadline, so the caller never waits for it.
Result<void> reveal_in_file_manager(const platform::AppHandle& app,
                                    const std::filesystem::path& path);

// Opens a file in the program the desktop associates with it. A file that would run as a
// program (executable, a ".desktop" launcher, a script) is revealed instead: opening a file
// never starts what it names.
Result<void> open_with_default_program(const platform::AppHandle& app,
                                       const std::filesystem::path& path);

// An absolute path, or one beginning with "~/" under HOME, of an existing file, canonical.
Result<std::filesystem::path> resolve_local_file_path(std::string_view text);

// The file a local path names (as resolve_local_file_path reads it), opened or revealed.
Result<void> open_local_file(const platform::AppHandle& app, std::string_view text);
Result<void> reveal_local_file(const platform::AppHandle& app, std::string_view text);

// A file of the repository's working tree in the file manager; a deleted one shows the
// nearest folder above it that still exists inside the tree.
Result<void> reveal_worktree_file(const platform::AppHandle& app, const std::string& repository,
                                  std::string_view relative);

}  // namespace vellumark
