#include "history/history_log_stream.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "git_command/verbs/git_log.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_object_records.h"
#include "history/range_reads.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// git log sorts a date-order walk before it prints and holds every commit's message meanwhile
// (near 600 MB over a million commits). A longer walk takes its order from the commit index or
// rev-list, and its records from the commit objects read by id, a few batches at a time.
std::atomic<std::uint64_t> longest_log_walk{20'000};
std::atomic<std::size_t> record_batch{8'192};
// Ranges of ids a reader each: the readers running at once map half the pack index between
// them (see RangeReads).
constexpr std::size_t kRecordRangesPerReader = 2;

WalkWindow walk_window(std::optional<std::uint64_t> max_count) {
  // git reads the count as a C int; a larger one is the whole walk anyway.
  WalkWindow window;
  if (max_count && *max_count < 2'147'483'647u) window.max_count = max_count;
  return window;
}

// The walk as git's rev-list prints it.
Result<void> stream_git_history_walk(const std::filesystem::path& repository,
                                     std::span<const HistoryRoot> roots,
                                     const HistoryWalkConsumer& consume,
                                     std::optional<std::uint64_t> max_count) {
  LineSplitter lines([&](std::string_view line) -> Result<void> {
    std::string text = text::to_utf8_lossy(line);
    HistoryWalkEntry entry;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t space = text.find(' ', start);
      if (space == std::string::npos) space = text.size();
      if (space > start) {
        std::string word = text.substr(start, space - start);
        if (entry.id.empty())
          entry.id = std::move(word);
        else
          entry.parents.push_back(std::move(word));
      }
      start = space + 1;
    }
    if (entry.id.empty()) return {};
    return consume(std::move(entry));
  });
  GitOutput output = VM_TRY(stream_git_stdout(
      date_order_ids_with_parents_run(repository, root_arguments(roots), walk_window(max_count)),
      [&](std::string_view bytes) { return lines.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  return lines.finish();
}

// The walk's records read by id (see RangeReads), handed on in walk order.
template <typename Item>
Result<void> read_walk_in_batches(const std::filesystem::path& repository,
                                  std::span<const HistoryRoot> roots,
                                  std::optional<std::uint64_t> max_count,
                                  typename RangeReads<Item>::Read read,
                                  typename RangeReads<Item>::IdOf id_of,
                                  typename RangeReads<Item>::HandOn hand_on) {
  RangeReads<Item> reads(history_record_reads(), std::move(read), std::move(id_of),
                         std::move(hand_on));
  return reads.run([&](const typename RangeReads<Item>::IdSink& take) -> Result<void> {
    // From the commit index the walk's ids are taken whole first: the index is let go before
    // the readers start, and they and it would not fit the memory of a long read together.
    if (roots.empty() || max_count == 0u) return {};
    if (auto ids = commit_ids_walked_by_index(repository, roots, max_count)) {
      for (const CommitIndexId& id : *ids) VM_TRY(take(commit_index_id_text(id)));
      return {};
    }
    return stream_git_history_walk(
        repository, roots, [&](HistoryWalkEntry&& entry) { return take(entry.id); }, max_count);
  });
}

Result<void> stream_records_by_id(const std::filesystem::path& repository,
                                  std::span<const HistoryRoot> roots,
                                  const CommitDecorations& decorations,
                                  const HistoryRecordConsumer& consume,
                                  std::optional<std::uint64_t> max_count) {
  return read_walk_in_batches<HistoryCommit>(
      repository, roots, max_count,
      [&](const ListedIds& ids) {
        return read_history_records_from_objects(repository, ids, decorations);
      },
      [](const HistoryCommit& record) { return std::string_view(record.id); }, consume);
}

}  // namespace

// Readers side by side: each is a git process of its own, so more than the cores would only
// wait, and each adds its own few megabytes. On a history of a million commits a reader of
// one range of eight maps some twelve megabytes of the index, of one of sixteen six. More
// ranges would map less still, but each batch would span more of the walk and its reader page
// through more of the pack, which costs more time than it saves memory.
RangeReadShape history_record_reads() {
  const std::size_t readers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 3, 8);
  return {readers * kRecordRangesPerReader, record_batch.load(), readers};
}

void set_history_stream_batches(std::uint64_t longest_log_walk_records, std::size_t batch) {
  longest_log_walk.store(longest_log_walk_records);
  record_batch.store(batch);
}

Result<GitOutput> stream_git_stdout(GitRun run, const GitStreamConsumer& consume) {
  std::optional<AppError> stopped;
  GitStdoutSink sink;
  sink.take = [&](std::string_view bytes) {
    if (auto taken = consume(bytes); !taken) stopped = std::move(taken).error();
    return !stopped;
  };
  run.stdout_sink = &sink;
  GitOutput output = VM_TRY(run_git(run));
  if (stopped) return std::unexpected(std::move(*stopped));
  return output;
}

Result<void> stream_history_records(const std::filesystem::path& repository,
                                    std::span<const HistoryRoot> roots,
                                    const CommitDecorations& decorations,
                                    const HistoryRecordConsumer& consume,
                                    std::optional<std::uint64_t> max_count) {
  // Without revisions git would walk HEAD, which is no root of this walk.
  if (roots.empty() || max_count == 0u) return {};
  if (!max_count || *max_count > longest_log_walk.load())
    return stream_records_by_id(repository, roots, decorations, consume, max_count);
  NulRecordSplitter records(
      kHistoryRecordFieldCount, [&](std::span<const std::string_view> fields) -> Result<void> {
        HistoryRecordFields group;
        std::copy_n(fields.begin(), kHistoryRecordFieldCount, group.begin());
        return consume(VM_TRY(build_history_commit_record(group, decorations)));
      });
  GitOutput output = VM_TRY(stream_git_stdout(
      history_records_run(repository, root_arguments(roots), walk_window(max_count)),
      [&](std::string_view bytes) { return records.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  if (!records.ended_cleanly())
    return std::unexpected(AppError::git_failed("unexpected commit history output"));
  return {};
}

Result<std::vector<std::string>> find_history_records(const std::filesystem::path& repository,
                                                      std::span<const HistoryRoot> roots,
                                                      const CommitDecorations& decorations,
                                                      const HistoryRecordTest& keep) {
  std::vector<std::string> found;
  VM_TRY(read_walk_in_batches<std::string>(
      repository, roots, std::nullopt,
      [&](const ListedIds& ids) -> Result<std::vector<std::string>> {
        std::vector<std::string> kept;
        VM_TRY(visit_history_records_from_objects(repository, ids, decorations,
                                                  [&](HistoryCommit&& record) -> Result<void> {
                                                    if (keep(record))
                                                      kept.push_back(std::move(record.id));
                                                    return {};
                                                  }));
        return kept;
      },
      [](const std::string& id) { return std::string_view(id); },
      [&](std::string&& id) -> Result<void> {
        found.push_back(std::move(id));
        return {};
      }));
  return found;
}

Result<void> stream_history_walk(const std::filesystem::path& repository,
                                 std::span<const HistoryRoot> roots,
                                 const HistoryWalkConsumer& consume,
                                 std::optional<std::uint64_t> max_count) {
  if (roots.empty() || max_count == 0u) return {};
  // A long walk comes from the commit index where it can serve: git's own walk holds every
  // commit it meets, a few hundred bytes each, and sorts them all before it prints one.
  if (!max_count || *max_count > longest_log_walk.load())
    if (VM_TRY(walk_with_commit_index(repository, roots, consume, max_count))) return {};
  return stream_git_history_walk(repository, roots, consume, max_count);
}

}  // namespace vellumark
