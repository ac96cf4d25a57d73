#pragma once

// Line totals of the non-merge commits of a history page through libgit2 diffs. It steps aside
// (a reason, GitFailed) wherever configuration or attributes could make git count differently.

#include <cstdint>
#include <span>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"

namespace vellumark {

struct HistoryReadCandidate;

// One entry per page commit, in page order.
struct HistoryTotalsEntry {
  enum class Kind { merge, totals };  // merge: left to git
  Kind kind = Kind::totals;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  bool operator==(const HistoryTotalsEntry&) const = default;
};

Result<std::vector<HistoryTotalsEntry>> libgit2_history_totals(
    HistoryReadCandidate& candidate, std::span<const HistoryCommit> commits);

}  // namespace vellumark
