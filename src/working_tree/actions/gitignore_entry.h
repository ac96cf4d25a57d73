#pragma once

#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The path anchored at the root ("/" first, so a leading "#" or "!" stays literal), with "*",
// "?", "[" and "\" escaped and a closing space kept by a backslash before it.
std::string gitignore_entry_for_path(std::string_view path);

// Appends the path's entry to the worktree's ".gitignore" unless a line already equals it.
// The file is replaced through a temporary file and a rename, keeping its mode; a link in its
// place is neither read nor written through.
Result<void> add_working_tree_path_to_gitignore_work(const std::string& path,
                                                     const std::string& file_path);

}  // namespace vellumark
