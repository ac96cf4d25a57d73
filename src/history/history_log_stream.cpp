#include "history/history_log_stream.h"

#include <optional>

#include "git_command/verbs/git_log.h"
#include "text/utf8.h"

namespace vellumark {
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
                                 const HistoryWalkConsumer& consume) {
  if (roots.empty()) return {};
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
      rev_list_run(repository, {"--date-order", "--parents"}, root_arguments(roots)),
      [&](std::string_view bytes) { return lines.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  return lines.finish();
}

}  // namespace vellumark
