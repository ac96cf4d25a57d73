#pragma once

// History pages read through libgit2 instead of git log, with the same records. Every refusal is
// a reason (GitFailed) that the caller drops before it reads through git.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "history/history_record_read.h"
#include "libgit2/handles.h"

namespace vellumark {

// One repository opened through libgit2 for one history call; lent to the page reads.
struct HistoryReadCandidate {
  std::filesystem::path path;  // as the call gave it; where git runs when it must
  libgit2::Repository repository;
};

// Where the page order came from: "libgit2_linear" or "git_date_order".
struct HistoryPageRead {
  std::vector<HistoryCommit> records;
  std::string order_strategy;
};

// Nothing when libgit2 is not allowed (nothing opened, nothing recorded); otherwise writes the
// "history_read_backend" record and answers the candidate, or nothing after a refusal.
std::optional<HistoryReadCandidate> choose_history_read_backend(const std::filesystem::path& path,
                                                                bool allowed);

// The candidate, or the first reason the repository's history must be read through git.
Result<HistoryReadCandidate> open_libgit2_history_candidate(const std::filesystem::path& path);

// The commits of the date-ordered walk of `roots` after `skip`, at most `max_count`, built from the
// same seven fields git log prints.
Result<HistoryPageRead> read_history_page_with_libgit2(HistoryReadCandidate& candidate,
                                                       std::span<const HistoryRoot> roots,
                                                       std::uint64_t skip, std::uint64_t max_count,
                                                       const CommitDecorations& decorations);

// The records of the commits with these ids, in this order (an open walk gave the order).
Result<std::vector<HistoryCommit>> read_history_records_by_id_with_libgit2(
    HistoryReadCandidate& candidate, std::span<const std::string> ids,
    const CommitDecorations& decorations);

}  // namespace vellumark
