#include "history/history_object_records.h"

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_log.h"
#include "history/commit_object_fields.h"

namespace vellumark {

Result<std::vector<HistoryCommit>> read_history_records_from_objects(
    const std::filesystem::path& repository, std::span<const std::string> ids,
    const CommitDecorations& decorations) {
  std::optional<std::string> listed = listed_object_ids(ids);
  if (!listed || ids.empty()) return read_cli_history_records_by_id(repository, ids, decorations);
  GitOutput output = VM_TRY(run_git(buffered_batch_run(repository, *listed)));
  VM_TRY(ensure_git_success(output));
  std::vector<std::string_view> asked(ids.begin(), ids.end());
  auto objects = parse_batch_objects(output.stdout_bytes, asked, "commit");
  // A missing object, or one that is not a commit: git log says what is wrong with it.
  if (!objects) return read_cli_history_records_by_id(repository, ids, decorations);

  std::string fields;
  std::vector<std::size_t> left_to_git;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto record = history_fields_of_commit_object(ids[i], (*objects)[i]);
    if (record)
      fields += *record;
    else
      left_to_git.push_back(i);
  }
  output = {};
  std::vector<HistoryCommit> built = VM_TRY(parse_commit_history_records(fields, decorations));
  if (left_to_git.empty()) return built;

  std::vector<std::string> odd;
  for (std::size_t i : left_to_git) odd.push_back(ids[i]);
  std::vector<HistoryCommit> from_git =
      VM_TRY(read_cli_history_records_by_id(repository, odd, decorations));
  if (from_git.size() != odd.size())
    return std::unexpected(AppError::git_failed("unexpected commit history output"));
  std::vector<HistoryCommit> records;
  records.reserve(ids.size());
  std::size_t next_built = 0;
  std::size_t next_odd = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (next_odd < left_to_git.size() && left_to_git[next_odd] == i)
      records.push_back(std::move(from_git[next_odd++]));
    else
      records.push_back(std::move(built[next_built++]));
  }
  return records;
}

}  // namespace vellumark
