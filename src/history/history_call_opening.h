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
  // Tags whose peeled object packed-refs gave (see `DecorationReferences`).
  std::vector<std::string> unconfirmed_peels;
};

// Which references a call reads: the whole listing, or for a page without a filter text only
// what its decorations take, so that the tags' objects are read only for the tags it shows
// (the caller then confirms them with `shown_tag_peels_hold`).
enum class CallReferences { listing, decorations };

Result<HistoryCallRoots> read_history_call_roots(const std::filesystem::path& path,
                                                 const std::string& query,
                                                 std::span<const std::string> pinned_branches,
                                                 CallReferences wanted = CallReferences::listing);

// Forgets every kept set of roots (tests).
void clear_history_roots_cache();

}  // namespace vellumark
