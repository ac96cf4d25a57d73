#include "history/history_page_query.h"

#include <algorithm>
#include <future>

#include "history/first_page_totals_ahead.h"
#include "history/history_call_opening.h"
#include "history/history_cursor.h"
#include "history/history_filter.h"
#include "history/history_lanes.h"
#include "history/history_record_read.h"
#include "history/history_roots.h"
#include "history/history_totals.h"
#include "history/library/history_read_candidate.h"
#include "history/totals_ahead.h"
#include "lib/run_beside.h"
#include "references/reference_listing.h"
#include "repository/inspect_repository.h"

namespace vellumark {
std::uint64_t history_page_size(std::optional<std::uint64_t> limit) {
  if (!limit) return kDefaultHistoryPageSize;
  return std::clamp<std::uint64_t>(*limit, 1, kMaxHistoryPageSize);
}

namespace {

// The page; nothing when packed-refs peels a tag it shows otherwise than the tag's object does.
Result<std::optional<CommitHistoryPage>> read_history_page(
    const CallContext& call, const std::string& query, const std::optional<std::string>& cursor,
    std::optional<std::uint64_t> limit, std::uint64_t generation,
    std::span<const std::string> pinned_branches, CallReferences wanted) {
  const std::filesystem::path& path = call.repository();
  // The references and roots are read beside the repository inspection: both only read, and
  // each costs several git runs. An inspection failure is still the one reported.
  std::future<Result<HistoryCallRoots>> roots_read = start_beside(
      read_history_call_roots, std::cref(call), std::cref(query), pinned_branches, wanted);
  HistoryCallOpening opening = VM_TRY(open_history_call(call));
  HistoryReadCandidate* reader = opening.reader();
  HistoryCallRoots call_roots = VM_TRY(roots_read.get());
  const ReferenceQueryResult& references = call_roots.references;
  const std::vector<HistoryRoot>& roots = call_roots.roots;
  HistoryCursor state = VM_TRY(resume_history_cursor(cursor, query, roots));
  std::uint64_t page_size = history_page_size(limit);
  CommitDecorations decorations = build_commit_decorations(references.references);
  HistoryFilter filter = VM_TRY(compile_history_filter(path, query));

  std::future<void> totals_ahead;
  if (state.offset == 0 && filter.empty())
    totals_ahead =
        count_first_page_totals_ahead(path, call.cache(), roots, page_size + 1, reader != nullptr);
  FilteredHistoryPage page = VM_TRY(read_filtered_history_page(
      call, roots, state.offset, page_size + 1, decorations, filter, reader));
  if (totals_ahead.valid()) totals_ahead.wait();  // what it counted is kept for this page
  if (!call_decorations_hold(call, call_roots, page.commits)) return std::nullopt;
  bool more_follow = page.commits.size() > page_size;
  if (more_follow) page.commits.resize(page_size);
  const std::uint64_t next_offset = page.next_offset;
  // Where the page is being counted ahead, that count is waited for rather than made twice.
  if (filter.empty()) wait_for_totals_ahead(path, roots, state.offset);
  CommitHistoryPage result =
      VM_TRY(finish_history_page(call, query, roots, opening, std::move(page), more_follow,
                                 state.lane_state, state.offset, generation));
  // The pages below are counted while this one is read, so that scrolling finds them counted.
  if (filter.empty() && more_follow)
    count_totals_ahead(call, roots, next_offset, page_size, reader != nullptr);
  return result;
}

}  // namespace

Result<CommitHistoryPage> query_history_page(const CallContext& call, const std::string& query,
                                             const std::optional<std::string>& cursor,
                                             std::optional<std::uint64_t> limit,
                                             std::uint64_t generation,
                                             std::span<const std::string> pinned_branches) {
  // A page without a filter text reads only what its decorations take.
  return read_decorations_first<CommitHistoryPage>([&](CallReferences wanted) {
    return read_history_page(call, query, cursor, limit, generation, pinned_branches, wanted);
  });
}

Result<CommitHistoryPage> finish_history_page(const CallContext& call, const std::string& query,
                                              std::span<const HistoryRoot> roots,
                                              HistoryCallOpening& opening, FilteredHistoryPage page,
                                              bool more_follow, LaneState& lane_state,
                                              std::uint64_t first_row, std::uint64_t generation) {
  assign_history_lanes(page.commits, page.hidden, lane_state, first_row);
  VM_TRY(fill_history_totals(call.repository(), *call.cache(), page.commits, opening.reader()));

  CommitHistoryPage result;
  result.generation = generation;
  result.repository = std::move(opening.snapshot);
  result.commits = std::move(page.commits);
  if (more_follow)
    result.next_cursor =
        VM_TRY(next_history_cursor_text(query, roots, page.next_offset, lane_state));
  return result;
}

}  // namespace vellumark
