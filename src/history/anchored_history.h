#pragma once

// The history page around a chosen commit: the same page, lanes, totals and cursor as top
// paging would give, positioned so that the target stands about a third of the way down.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "history/history_record_read.h"
#include "history/history_records.h"
#include "repository/call_context.h"

namespace vellumark {

struct HistoryFilter;

inline constexpr std::string_view kTargetNotUnderFilter =
    "target commit is not reachable from the current history filter";
inline constexpr std::string_view kTargetNotInWindow =
    "target commit is not reachable from the current history window";

// How many commits stand above the target on a page of this size.
std::uint64_t anchored_history_lead(std::uint64_t page_size);

// The full id of the commit the revision text names; git's message when it names none.
Result<std::string> resolve_history_target(const std::filesystem::path& path,
                                           const std::string& target);

// Passes when the target is a root's commit or an ancestor of one.
Result<void> ensure_target_under_roots(const std::filesystem::path& path,
                                       const std::string& target_id,
                                       std::span<const HistoryRoot> roots);

// Where the window starts and the lane state there.
struct HistoryAnchor {
  std::uint64_t index = 0;  // the target's raw index in the walk
  std::uint64_t start = 0;  // the window's first raw offset
  LaneState lane_state;
};

// One streamed walk of ids and parents finds the target and lays out the lanes above the
// window; with filter terms the target must pass them and the lanes come from the filtered
// records above the window, read one at a time.
Result<HistoryAnchor> find_history_anchor(const std::filesystem::path& path,
                                          std::span<const HistoryRoot> roots,
                                          const std::string& target_id, std::uint64_t lead,
                                          const CommitDecorations& decorations,
                                          const HistoryFilter& filter);

Result<CommitHistoryPage> query_anchored_history(const CallContext& call, const std::string& query,
                                                 const std::string& target,
                                                 std::optional<std::uint64_t> limit,
                                                 std::uint64_t generation,
                                                 std::span<const std::string> pinned_branches);

}  // namespace vellumark
