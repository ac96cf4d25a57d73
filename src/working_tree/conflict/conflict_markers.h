#pragma once

// The regions a conflicted merge leaves in a file: a start marker ("<<<<<<< "), an optional
// base marker ("||||||| "), a separator ("=======") and an end marker (">>>>>>> "), each in
// the first column.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The complete regions of the text; a start marker without a separator opens none, and one
// whose end marker is missing ends the scan.
std::size_t count_conflict_regions(std::string_view text);

// Whether the working-tree file holds a complete region; a missing file holds none.
Result<bool> read_conflicted_file(const std::filesystem::path& worktree_root,
                                  const std::filesystem::path& file_path);

}  // namespace vellumark
