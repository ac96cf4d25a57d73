#include "history/history_log_stream.h"

#include <algorithm>
#include <optional>

#include "git_command/child_output_stream.h"
#include "git_command/repository_arguments.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Splits NUL-ended fields across chunk boundaries into groups of the record's seven fields.
class RecordSplitter {
 public:
  RecordSplitter(const CommitDecorations& decorations, const HistoryRecordConsumer& consume)
      : decorations_(decorations), consume_(consume) {}

  Result<void> take(std::string_view bytes) {
    pending_.append(bytes);
    for (;;) {
      std::size_t nul = pending_.find('\0', scanned_);
      if (nul == std::string::npos) break;
      ends_.push_back(nul);
      scanned_ = nul + 1;
      if (ends_.size() < kHistoryRecordFieldCount) continue;
      HistoryRecordFields fields;
      std::size_t from = record_start_;
      for (std::size_t i = 0; i < kHistoryRecordFieldCount; ++i) {
        fields[i] = std::string_view(pending_).substr(from, ends_[i] - from);
        from = ends_[i] + 1;
      }
      VM_TRY(consume_(VM_TRY(build_history_commit_record(fields, decorations_))));
      ends_.clear();
      record_start_ = scanned_;
    }
    // Drop the bytes of finished records; the ends of a half-read record move with them.
    for (std::size_t& end : ends_) end -= record_start_;
    pending_.erase(0, record_start_);
    scanned_ = pending_.size();
    record_start_ = 0;
    return {};
  }

  // What follows the last record may only be blank (git ends the output with a line feed).
  Result<void> finish() const {
    bool blank = ends_.empty() && std::all_of(pending_.begin(), pending_.end(), [](char c) {
                   return c == '\n' || c == '\r' || c == ' ' || c == '\t';
                 });
    if (!blank) return std::unexpected(AppError::git_failed("unexpected commit history output"));
    return {};
  }

 private:
  const CommitDecorations& decorations_;
  const HistoryRecordConsumer& consume_;
  std::string pending_;
  std::vector<std::size_t> ends_;
  std::size_t record_start_ = 0;
  std::size_t scanned_ = 0;
};

// Lines of text across chunk boundaries.
class LineSplitter {
 public:
  explicit LineSplitter(std::function<Result<void>(std::string_view)> line)
      : line_(std::move(line)) {}
  Result<void> take(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
      VM_TRY(line_(std::string_view(pending_).substr(start, end - start)));
    pending_.erase(0, start);
    return {};
  }
  Result<void> finish() {
    if (!pending_.empty()) VM_TRY(line_(pending_));
    pending_.clear();
    return {};
  }

 private:
  std::function<Result<void>(std::string_view)> line_;
  std::string pending_;
};

GitArguments walk_arguments(GitArguments leading, std::span<const HistoryRoot> roots) {
  leading.emplace_back("--end-of-options");
  for (const HistoryRoot& root : roots) leading.push_back(root.full_name);
  leading.emplace_back("--");
  return leading;
}

}  // namespace

Result<GitOutput> stream_git_stdout(const std::filesystem::path& repository,
                                    const GitArguments& arguments, const GitStreamConsumer& consume,
                                    const GitRunDeadline& deadline) {
  platform::ChildCommand command = VM_TRY(new_git_command());
  add_repository_arguments(command, repository);
  command.args(arguments);
  std::optional<AppError> stopped;
  ChildStdoutSink sink;
  sink.take = [&](std::string_view bytes) {
    if (auto taken = consume(bytes); !taken) stopped = std::move(taken).error();
    return !stopped;
  };
  StreamedChildRun run = VM_TRY(stream_child_output(std::move(command), sink, deadline));
  if (stopped) return std::unexpected(std::move(*stopped));
  GitOutput output;
  output.exit_code = run.exit_code;
  output.stderr_bytes = std::move(run.stderr_bytes);
  return output;
}

Result<void> stream_history_records(const std::filesystem::path& repository,
                                    std::span<const HistoryRoot> roots,
                                    const CommitDecorations& decorations,
                                    const HistoryRecordConsumer& consume,
                                    std::optional<std::uint64_t> max_count) {
  // Without revisions git would walk HEAD, which is no root of this walk.
  if (roots.empty() || max_count == 0u) return {};
  RecordSplitter records(decorations, consume);
  GitArguments leading{"log",
                       "--no-color",
                       "--no-show-signature",
                       "--encoding=UTF-8",
                       "--date-order",
                       std::string(kHistoryRecordFormat)};
  // git reads the count as a C int; a larger one is the whole walk anyway.
  if (max_count && *max_count < 2'147'483'647u)
    leading.push_back("--max-count=" + std::to_string(*max_count));
  GitArguments arguments = walk_arguments(std::move(leading), roots);
  GitOutput output = VM_TRY(stream_git_stdout(
      repository, arguments, [&](std::string_view bytes) { return records.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  return records.finish();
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
  GitArguments arguments = walk_arguments({"rev-list", "--date-order", "--parents"}, roots);
  GitOutput output = VM_TRY(stream_git_stdout(
      repository, arguments, [&](std::string_view bytes) { return lines.take(bytes); }));
  VM_TRY(ensure_git_success(output));
  return lines.finish();
}

}  // namespace vellumark
