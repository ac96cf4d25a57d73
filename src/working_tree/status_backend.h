#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "errors/app_error.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// The status the interface polls: through libgit2 when the read backend says so, the library
// serves the repository and it answers first (status_road_choice.h), through git otherwise;
// one "status_read_backend" record per library try.
Result<std::vector<WorkingTreeStatusEntry>> read_status_with_backend(
    const std::filesystem::path& repository,
    const std::optional<std::filesystem::path>& worktree_root);

}  // namespace vellumark
