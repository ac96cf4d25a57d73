#include "history/history_object_records.h"

#include <optional>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_log.h"
#include "history/commit_object_fields.h"
#include "history/history_log_stream.h"

namespace vellumark {
namespace {

Result<void> visit_all(std::vector<HistoryCommit>&& records,
                       const std::function<Result<void>(HistoryCommit&&)>& visit) {
  for (HistoryCommit& record : records) VM_TRY(visit(std::move(record)));
  return {};
}

}  // namespace

Result<void> visit_history_records_from_objects(
    const std::filesystem::path& repository, std::span<const std::string> ids,
    const CommitDecorations& decorations,
    const std::function<Result<void>(HistoryCommit&& record)>& visit) {
  auto from_git_log = [&]() -> Result<void> {
    return visit_all(VM_TRY(read_cli_history_records_by_id(repository, ids, decorations)), visit);
  };
  std::optional<std::string> listed = listed_object_ids(ids);
  if (!listed || ids.empty()) return from_git_log();
  // The objects are read as they arrive: only the fields of the batch are held, never git's
  // whole output.
  std::vector<std::optional<std::string>> fields(ids.size());
  std::vector<std::string> odd;
  std::vector<std::string_view> asked(ids.begin(), ids.end());
  BatchObjectSplitter objects(asked, "commit", [&](std::size_t i, std::string_view object) {
    if (auto record = history_fields_of_commit_object(ids[i], object))
      fields[i] = std::move(*record);
    else
      odd.push_back(ids[i]);
  });
  auto output = stream_git_stdout(buffered_batch_run(repository, *listed),
                                  [&](std::string_view bytes) -> Result<void> {
                                    if (objects.take(bytes)) return {};
                                    return std::unexpected(AppError::git_failed("not a commit"));
                                  });
  // A missing object, or one that is not a commit: git log says what is wrong with it.
  if (!output || !ensure_git_success(*output) || !objects.finished()) return from_git_log();
  std::vector<HistoryCommit> from_git;
  if (!odd.empty()) {
    from_git = VM_TRY(read_cli_history_records_by_id(repository, odd, decorations));
    if (from_git.size() != odd.size())
      return std::unexpected(AppError::git_failed("unexpected commit history output"));
  }
  std::size_t next_odd = 0;
  for (std::optional<std::string>& record_fields : fields) {
    if (!record_fields) {
      VM_TRY(visit(std::move(from_git[next_odd++])));
      continue;
    }
    std::vector<HistoryCommit> built =
        VM_TRY(parse_commit_history_records(*record_fields, decorations));
    record_fields.reset();
    VM_TRY(visit_all(std::move(built), visit));
  }
  return {};
}

Result<std::vector<HistoryCommit>> read_history_records_from_objects(
    const std::filesystem::path& repository, std::span<const std::string> ids,
    const CommitDecorations& decorations) {
  std::vector<HistoryCommit> records;
  records.reserve(ids.size());
  VM_TRY(visit_history_records_from_objects(repository, ids, decorations,
                                            [&](HistoryCommit&& record) -> Result<void> {
                                              records.push_back(std::move(record));
                                              return {};
                                            }));
  return records;
}

}  // namespace vellumark
