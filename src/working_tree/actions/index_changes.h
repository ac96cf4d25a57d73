#pragma once

// What a git run changed in the index, found by comparing the stage-0 entries before it with
// those after it, so an action over the whole working tree needs no status walk to know which
// paths to journal.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "errors/app_error.h"
#include "git_command/verbs/git_ls_files.h"
#include "history_actions/snapshot_types.h"

namespace vellumark {

struct IndexListing {
  std::shared_ptr<const std::string> bytes;  // git's listing, which the entries point into
  // The stage-0 entries in index order (sorted by path bytes).
  std::vector<IndexEntry> entries;
  // Paths with entries of stages 1 to 3, in index order, each once.
  std::vector<std::string> conflicted;
};

Result<IndexListing> list_index(const std::filesystem::path& repository);

// The paths whose stage-0 entry differs between the listings, each with its entry before (its
// content read now, while the objects are still there), as the journal takes a capture.
// `unlike_head`, when given, holds the paths whose entry before differed from HEAD: the others'
// objects are HEAD's, which the history keeps, and their contents are not read.
Result<std::vector<WorkingTreeSnapshot>> index_entries_before(
    const std::filesystem::path& repository, const IndexListing& before, const IndexListing& after,
    const std::unordered_set<std::string>* unlike_head = nullptr);

// The paths whose index entry differs from HEAD's (all of them before a first commit).
Result<std::unordered_set<std::string>> paths_unlike_head(const std::filesystem::path& repository);

}  // namespace vellumark
