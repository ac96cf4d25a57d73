#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "history/history_filter.h"
#include "history/history_record_read.h"
#include "history/library/history_read_candidate.h"

namespace vellumark {
namespace {

// Records of a batch are held at once (messages included), so a batch stays bounded.
constexpr std::uint64_t kLargestFilteredBatch = 16'384;

std::int64_t whole_milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

Result<std::vector<HistoryCommit>> read_history_records(const std::filesystem::path& path,
                                                        std::span<const HistoryRoot> roots,
                                                        std::uint64_t offset, std::uint64_t count,
                                                        const CommitDecorations& decorations,
                                                        HistoryReadCandidate* candidate) {
  if (!candidate) return read_cli_history_records(path, roots, offset, count, decorations);

  auto start = std::chrono::steady_clock::now();
  Result<HistoryPageRead> page =
      read_history_page_with_libgit2(*candidate, roots, offset, count, decorations);
  std::int64_t elapsed = whole_milliseconds_since(start);
  if (page) {
    record_app_diagnostic("history_records_read_backend",
                          fmt::format("backend=libgit2 order_backend={} elapsed_ms={}",
                                      page->order_strategy, elapsed));
    return std::move(page->records);
  }
  // The refusal's reason is not kept: the git log page is the answer.
  record_app_diagnostic(
      "history_records_read_backend",
      fmt::format("backend=cli_fallback order_backend=cli_log elapsed_ms={}", elapsed));
  return read_cli_history_records(path, roots, offset, count, decorations);
}

Result<FilteredHistoryPage> read_filtered_history_page(const std::filesystem::path& path,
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
        VM_TRY(read_history_records(path, roots, offset, wanted, decorations, candidate));
    page.next_offset = offset + std::min<std::uint64_t>(page.commits.size(), wanted - 1);
    return page;
  }

  // Every batch walks the history again from the top to its offset, so batches double in
  // size: a rare filter over a long history costs a few walks, not one per hundred commits.
  std::uint64_t batch_size = std::max<std::uint64_t>(wanted * 4, 100);
  std::uint64_t consumed = 0;
  for (;;) {
    std::vector<HistoryCommit> batch = VM_TRY(
        read_history_records(path, roots, offset + consumed, batch_size, decorations, candidate));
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
