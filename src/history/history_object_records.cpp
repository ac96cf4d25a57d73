/*
 * Turns listed commit ids into history records by streaming the commit objects out of git and
 * building each record from its object's bytes. Records go to the visitor as they arrive until the
 * first commit whose fields can't be taken from its object. From there on, later fields are held
 * back, the odd commits are read through git log in one go, and the two are merged in list order.
 * If the object read itself fails, git log reads each id not yet visited. The vector form is the
 * same visit with a collecting visitor.
 */
#include "history/history_object_records.h"

#include <optional>
#include <utility>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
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
    const std::filesystem::path& repository, const ListedIds& listed,
    const CommitDecorations& decorations,
    const std::function<Result<void>(HistoryCommit&& record)>& visit) {
  const std::vector<std::string_view> ids = listed.ids();
  std::size_t visited = 0;  // the ids whose records `visit` has had
  // Starts at `visited`, so no record reaches `visit` twice: with ids A B C D, B odd and C held,
  // `visited` is 1 and B, C and D are read again.
  auto rest_from_git_log = [&]() -> Result<void> {
    std::vector<std::string> rest(ids.begin() + static_cast<std::ptrdiff_t>(visited), ids.end());
    return visit_all(VM_TRY(read_cli_history_records_by_id(repository, rest, decorations)), visit);
  };
  auto visit_fields = [&](std::string_view fields) -> Result<void> {
    return visit_all(VM_TRY(parse_commit_history_records(fields, decorations)), visit);
  };
  if (ids.empty()) return {};
  // Each record is built and handed on as its object arrives, up to the first commit only git
  // log can print; the fields after that one wait for its record.
  std::vector<std::pair<std::size_t, std::string>> held;
  std::vector<std::string> odd;
  std::optional<AppError> stopped;
  BatchObjectSplitter objects(ids, "commit", [&](std::size_t i, std::string_view object) {
    // One chunk can complete several objects, so more may come after an error; they are ignored.
    if (stopped) return;
    auto fields = history_fields_of_commit_object(ids[i], object);
    if (!fields) {
      odd.emplace_back(ids[i]);
    } else if (!odd.empty()) {
      held.emplace_back(i, std::move(*fields));
    } else if (Result<void> visited_one = visit_fields(*fields); !visited_one) {
      stopped = std::move(visited_one).error();
    } else {
      // Reached only while `odd` is empty, so `visited` counts an unbroken run from the first id.
      visited = i + 1;
    }
  });
  auto output = stream_git_stdout(buffered_batch_run(repository, listed.text()),
                                  [&](std::string_view bytes) -> Result<void> {
                                    bool taken = objects.take(bytes);
                                    // Comes before the `taken` test so that the visitor's or
                                    // parser's own error is the one kept.
                                    if (stopped) return std::unexpected(*stopped);
                                    if (taken) return {};
                                    return std::unexpected(AppError::git_failed("not a commit"));
                                  });
  // Such an error must not lead to the git log fallback, which would go on visiting.
  if (stopped) return std::unexpected(std::move(*stopped));
  // A missing object, or one that is not a commit: git log says what is wrong with it.
  if (!output || !ensure_git_success(*output) || !objects.finished()) return rest_from_git_log();
  std::vector<HistoryCommit> from_git;
  if (!odd.empty()) {
    from_git = VM_TRY(read_cli_history_records_by_id(repository, odd, decorations));
    if (from_git.size() != odd.size())
      return std::unexpected(AppError::git_failed("unexpected commit history output"));
  }
  std::size_t next_odd = 0;
  auto next_held = held.begin();
  // With five ids and 1 and 3 odd, `visited` is 1: the loop takes from_git[0], held 2,
  // from_git[1], held 4.
  for (std::size_t i = visited; i < ids.size(); ++i) {
    if (next_held != held.end() && next_held->first == i) {
      VM_TRY(visit_fields(next_held->second));
      // Frees the text once visited, so held memory shrinks as the merge goes on.
      next_held->second = {};
      ++next_held;
    } else if (next_odd < from_git.size()) {
      VM_TRY(visit(std::move(from_git[next_odd++])));
    } else {
      return std::unexpected(AppError::git_failed("unexpected commit history output"));
    }
  }
  return {};
}

Result<std::vector<HistoryCommit>> read_history_records_from_objects(
    const std::filesystem::path& repository, const ListedIds& ids,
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
