#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// The status the interface polls: through libgit2 when the read backend says so, the library
// serves the repository and it answers first (status_road_choice.h), through git otherwise;
// one "status_read_backend" record per library try. With `counts_pending`, counts of thousands
// of changed files may be left out while they are counted in the background (line_counts.h);
// it is set when some were. What the reads keep between polls is kept in `cache`, the entry of
// the caches of the call that reads.
Result<std::vector<WorkingTreeStatusEntry>> read_status_with_backend(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root, bool* counts_pending = nullptr);

}  // namespace vellumark
