#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "working_tree/cli_status.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// The status of the git reader read in process, each entry with the record git's v2 status
// prints for it (the objects its line counts are kept by), no line counts; whatever could make
// the library disagree with git is refused (GitFailed with the reason) so git can answer instead.
// A refusal is kept in `cache`, the entry of the caches of the call that reads.
Result<StatusRead> read_status_records_with_libgit2(const std::filesystem::path& repository,
                                                    RepositoryCache& cache);

// The same with the line counts, counted and kept in `cache` as the git road counts and keeps
// them.
Result<std::vector<WorkingTreeStatusEntry>> read_status_with_libgit2(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root);

}  // namespace vellumark
