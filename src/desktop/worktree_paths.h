#pragma once

#include <filesystem>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

inline constexpr std::string_view kOutsideWorktree =
    "selected file path is outside the repository worktree";

// A path the interface sent, relative to the working tree, confined to it: no absolute path,
// no ".." anywhere, no leading "." component, nothing inside ".git", and no link that leads
// out of the tree (the result is the canonical path where the file exists). A missing file
// resolves to where it would be.
Result<std::filesystem::path> resolve_path_inside_worktree(const std::filesystem::path& worktree,
                                                           std::string_view relative);

// True when `path` is `root` or below it, compared component by component.
bool lies_inside_folder(const std::filesystem::path& path, const std::filesystem::path& root);

// The same, for a file that must exist now.
Result<std::filesystem::path> require_checkout_file(const std::filesystem::path& worktree,
                                                    std::string_view relative);

}  // namespace vellumark
