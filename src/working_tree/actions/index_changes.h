#pragma once

// What a git run changed in the index, found by comparing the stage-0 entries before it with
// those after it, so an action over the whole working tree needs no status walk to know which
// paths to journal.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/snapshot_types.h"

namespace vellumark {

struct IndexListing {
  // Path → (mode, id) of its stage-0 entry.
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> entries;
  // Paths with entries of stages 1 to 3, in index order, each once.
  std::vector<std::string> conflicted;
};

Result<IndexListing> list_index(const std::filesystem::path& repository);

// The paths whose stage-0 entry differs between the listings, each with its entry before (its
// content read now, while the objects are still there), as the journal takes a capture.
Result<std::vector<WorkingTreeSnapshot>> index_entries_before(
    const std::filesystem::path& repository, const IndexListing& before, const IndexListing& after);

}  // namespace vellumark
