#include "history/history_log_stream.h"

#include <atomic>
#include <deque>
#include <future>
#include <optional>

#include "git_command/verbs/git_log.h"
#include "lib/run_beside.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// git log sorts a date-order walk before it prints and holds every commit's message meanwhile
// (near 600 MB over a million commits); rev-list holds ids and parents only. A longer walk takes
// its order from rev-list and its records from reads by id, a few batches at a time.
std::atomic<std::uint64_t> longest_log_walk{20'000};
std::atomic<std::size_t> record_batch{4'096};
constexpr std::size_t kBatchesInFlight = 3;

Result<void> stream_records_by_id(const std::filesystem::path& repository,
                                  std::span<const HistoryRoot> roots,
                                  const CommitDecorations& decorations,
                                  const HistoryRecordConsumer& consume,
                                  std::optional<std::uint64_t> max_count) {
  std::deque<std::future<Result<std::vector<HistoryCommit>>>> reading;
  std::vector<std::string> batch;
  auto hand_on_oldest = [&]() -> Result<void> {
    std::vector<HistoryCommit> records = VM_TRY(reading.front().get());
    reading.pop_front();
    for (HistoryCommit& record : records) VM_TRY(consume(std::move(record)));
    return {};
  };
  auto start_batch = [&]() -> Result<void> {
    if (reading.size() == kBatchesInFlight) VM_TRY(hand_on_oldest());
    reading.push_back(start_beside([&repository, &decorations, ids = std::move(batch)] {
      return read_cli_history_records_by_id(repository, ids, decorations);
    }));
    batch = {};
    return {};
  };
  VM_TRY(stream_history_walk(
      repository, roots,
      [&](HistoryWalkEntry&& entry) -> Result<void> {
        batch.push_back(std::move(entry.id));
        return batch.size() >= record_batch.load() ? start_batch() : Result<void>{};
      },
      max_count));
  if (!batch.empty()) VM_TRY(start_batch());
  while (!reading.empty()) VM_TRY(hand_on_oldest());
  return {};
}

}  // namespace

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
  GitArguments options{"--date-order", std::string(kHistoryRecordFormat)};
  // git reads the count as a C int; a larger one is the whole walk anyway.
  if (max_count && *max_count < 2'147'483'647u)
    options.push_back("--max-count=" + std::to_string(*max_count));
  GitOutput output =
      VM_TRY(stream_git_stdout(log_run(repository, std::move(options), root_arguments(roots)),
                               [&](std::string_view bytes) { return records.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  if (!records.ended_cleanly())
    return std::unexpected(AppError::git_failed("unexpected commit history output"));
  return {};
}

Result<void> stream_history_walk(const std::filesystem::path& repository,
                                 std::span<const HistoryRoot> roots,
                                 const HistoryWalkConsumer& consume,
                                 std::optional<std::uint64_t> max_count) {
  if (roots.empty() || max_count == 0u) return {};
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
  GitArguments options{"--date-order", "--parents"};
  if (max_count && *max_count < 2'147'483'647u)
    options.push_back("--max-count=" + std::to_string(*max_count));
  GitOutput output =
      VM_TRY(stream_git_stdout(rev_list_run(repository, std::move(options), root_arguments(roots)),
                               [&](std::string_view bytes) { return lines.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  return lines.finish();
}

}  // namespace vellumark
