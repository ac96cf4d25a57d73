#include <algorithm>
#include <chrono>
#include <string>

#include "history/history_filter.h"
#include "history/history_open_walk.h"
#include "history/history_record_read.h"
#include "history/library/history_read_candidate.h"
#include "libgit2/two_roads.h"

namespace vellumark {
namespace {

// Records of a batch are held at once (messages included), so a batch stays bounded.
constexpr std::uint64_t kLargestFilteredBatch = 16'384;

}  // namespace

Result<std::vector<HistoryCommit>> read_history_records(const CallContext& call,
                                                        std::span<const HistoryRoot> roots,
                                                        std::uint64_t offset, std::uint64_t count,
                                                        const CommitDecorations& decorations,
                                                        HistoryReadCandidate* candidate) {
  const std::filesystem::path& path = call.repository();
  // A fall-back names git's own log as the order.
  static constexpr libgit2::ReadRecord kRecord{.kind = "history_records_read_backend",
                                               .fields = " order_backend=cli_log"};
  // A page below the first continues the walk an earlier page left open: the order is git's
  // date order as always, the records are read by id.
  if (std::optional<Result<std::vector<std::string>>> ids =
          open_walk_ids(path, *call.cache(), roots, offset, count)) {
    std::vector<std::string> page_ids = VM_TRY(std::move(*ids));
    auto by_library = [&]() -> Result<std::vector<HistoryCommit>> {
      static constexpr libgit2::ReadRecord kWalkRecord{.kind = "history_records_read_backend",
                                                       .fields = " order_backend=cli_log",
                                                       .served = "libgit2"};
      return libgit2::try_library_road(
          kWalkRecord,
          [&] {
            return read_history_records_by_id_with_libgit2(*candidate, page_ids, decorations);
          },
          [](const std::vector<HistoryCommit>&) {
            return std::string(" order_backend=git_date_order");
          });
    };
    return libgit2::library_or_git(candidate != nullptr, by_library, [&] {
      return read_cli_history_records_by_id(path, page_ids, decorations);
    });
  }
  const auto started = std::chrono::steady_clock::now();
  auto library = [&]() -> Result<std::vector<HistoryCommit>> {
    HistoryPageRead page = VM_TRY(libgit2::try_library_road(
        kRecord,
        [&] {
          return read_history_page_with_libgit2(*candidate, roots, offset, count, decorations);
        },
        [](const HistoryPageRead& read) { return " order_backend=" + read.order_strategy; }));
    return std::move(page.records);
  };
  Result<std::vector<HistoryCommit>> records = libgit2::library_or_git(
      candidate != nullptr, library,
      [&] { return read_cli_history_records(path, roots, offset, count, decorations); });
  if (records && offset == 0)
    note_first_page_read(*call.cache(), std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - started));
  return records;
}

Result<FilteredHistoryPage> read_filtered_history_page(const CallContext& call,
                                                       std::span<const HistoryRoot> roots,
                                                       std::uint64_t offset, std::uint64_t wanted,
                                                       const CommitDecorations& decorations,
                                                       const HistoryFilter& filter,
                                                       HistoryReadCandidate* candidate) {
  FilteredHistoryPage page{.commits = {}, .next_offset = offset, .hidden = {}};
  if (roots.empty()) return page;
  wanted = std::max<std::uint64_t>(wanted, 1);

  if (filter.empty()) {
    page.commits =
        VM_TRY(read_history_records(call, roots, offset, wanted, decorations, candidate));
    page.next_offset = offset + std::min<std::uint64_t>(page.commits.size(), wanted - 1);
    return page;
  }

  // Every batch walks the history again from the top to its offset, so batches double in
  // size: a rare filter over a long history costs a few walks, not one per hundred commits.
  std::uint64_t batch_size = std::max<std::uint64_t>(wanted * 4, 100);
  std::uint64_t consumed = 0;
  for (;;) {
    std::vector<HistoryCommit> batch = VM_TRY(
        read_history_records(call, roots, offset + consumed, batch_size, decorations, candidate));
    for (HistoryCommit& commit : batch) {
      if (!history_filter_matches(filter, commit)) {
        page.hidden.push_back(HiddenHistoryCommit{.shown_before = page.commits.size(),
                                                  .id = std::move(commit.id),
                                                  .parents = std::move(commit.parents)});
        ++consumed;
        continue;
      }
      page.commits.push_back(std::move(commit));
      // The wanted-th commit starts the next page, so the offset stays on it.
      if (page.commits.size() == wanted) {
        page.next_offset = offset + consumed;
        return page;
      }
      ++consumed;
    }
    if (batch.size() < batch_size) {
      page.next_offset = offset + consumed;
      return page;
    }
    batch_size = std::min<std::uint64_t>(batch_size * 2, kLargestFilteredBatch);
  }
}

}  // namespace vellumark
