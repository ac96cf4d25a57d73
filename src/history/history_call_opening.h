#pragma once

// The opening every history command shares: the read backend, the repository snapshot, the
// libgit2 candidate, and then the references and roots of the filter text.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "history/library/history_read_candidate.h"
#include "references/reference_listing.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct HistoryCallOpening {
  RepositorySnapshot snapshot;
  std::optional<HistoryReadCandidate> candidate;
  HistoryReadCandidate* reader() { return candidate ? &*candidate : nullptr; }
};

Result<HistoryCallOpening> open_history_call(const std::filesystem::path& path);

struct HistoryCallRoots {
  ReferenceQueryResult references;
  std::vector<HistoryRoot> roots;
};

Result<HistoryCallRoots> read_history_call_roots(const std::filesystem::path& path,
                                                 const std::string& query,
                                                 std::span<const std::string> pinned_branches);

// Forgets every kept set of roots (tests).
void clear_history_roots_cache();

}  // namespace vellumark
