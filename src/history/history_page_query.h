#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "errors/app_error.h"
#include "history/history_call_opening.h"
#include "history/history_lanes.h"
#include "history/history_record_read.h"
#include "history/history_records.h"

namespace vellumark {

inline constexpr std::uint64_t kDefaultHistoryPageSize = 200;
inline constexpr std::uint64_t kMaxHistoryPageSize = 500;

// The page size of a limit: 200 without one, then kept within 1 to 500.
std::uint64_t history_page_size(std::optional<std::uint64_t> limit);

// One page of the commit history of the roots the query selects: the first page without a
// cursor, else the page the cursor points at.
Result<CommitHistoryPage> query_history_page(const CallContext& call, const std::string& query,
                                             const std::optional<std::string>& cursor,
                                             std::optional<std::uint64_t> limit,
                                             std::uint64_t generation,
                                             std::span<const std::string> pinned_branches);

// The reply of a page already cut to its size: lanes from `lane_state` at row `first_row` (the
// state moves on past the page), line totals, and the next page's cursor when more follow.
Result<CommitHistoryPage> finish_history_page(const CallContext& call, const std::string& query,
                                              std::span<const HistoryRoot> roots,
                                              HistoryCallOpening& opening, FilteredHistoryPage page,
                                              bool more_follow, LaneState& lane_state,
                                              std::uint64_t first_row, std::uint64_t generation);

}  // namespace vellumark
