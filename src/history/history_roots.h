#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "lib/repository_caches.h"
#include "references/reference_entry.h"

namespace vellumark {

// (0, "HEAD") for HEAD itself; (1, branch name) when the branch name has no "/"; else
// (2, branch name).
std::pair<int, std::string> history_root_sort_key(std::string_view full_name);

// The fixed order of roots: by sort key (names byte by byte), then by full name.
bool compare_history_roots(const HistoryRoot& a, const HistoryRoot& b);

// Whether a candidate reference stays a root: a remote-tracking branch shadowed by a local
// branch of the same name goes when only local branches count.
bool keep_root_candidate(bool local_only, const std::unordered_set<std::string>& local_branch_names,
                         const ReferenceEntry& reference);

// The roots of the history walk for a filter text, in their fixed order, without neighbours
// equal in both fields. `matched_references` are those the reference filter matched; a
// focused word reads the listing kept in the repository's `cache`.
Result<std::vector<HistoryRoot>> collect_history_roots(
    const std::filesystem::path& path, RepositoryCache& cache, const std::string& query,
    std::span<const ReferenceEntry> matched_references,
    std::span<const std::string> pinned_branches);

}  // namespace vellumark
