#pragma once

#include <filesystem>

#include "platform/child_command.h"

namespace vellumark {

// Puts the leading arguments of every repository run on the command: "-c"
// "safe.directory=<path>" (and again for its absolute form when that differs), then "-C" and
// the path as given. The safe.directory arguments are left out for a repository that another
// account owns, so git's own ownership check applies and that account's configuration never
// runs as this user.
void add_repository_arguments(platform::ChildCommand& command,
                              const std::filesystem::path& repository);

// True when the repository's worktree and git folder belong to the user this process runs as.
bool repository_owned_by_current_user(const std::filesystem::path& repository);

// The path made absolute against the current folder, "." and ".." resolved as text and links
// not followed; none when the current folder cannot be read.
std::optional<std::filesystem::path> absolute_form(const std::filesystem::path& path);

}  // namespace vellumark
