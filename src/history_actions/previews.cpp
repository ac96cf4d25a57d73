/*
 * Reads the pieces that plans show: local changes, the diff between two commits, lists of commits
 * and a commit's subject. Each function runs git through git_runner, parses the output strictly,
 * and turns text it cannot parse into an error instead of a partial preview. The limits cut down
 * the entries returned but not the totals, so a shortened preview still tells the full size.
 */
#include "history_actions/previews.h"

#include <charconv>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_diff_summary.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_status.h"
#include "history_actions/history_action_git.h"
#include "lib/run_beside.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// A count field: decimal digits, perhaps after one "+"; anything else ("-" for a binary file,
// an overflow) counts 0.
std::uint64_t line_count(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character that is not a digit without reporting an error, so the
  // end is compared too: "+12" gives 12, but "12x" gives 0.
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) return 0;
  return value;
}

std::string_view diff_fault_text(DiffSummaryFault fault) {
  switch (fault) {
    case DiffSummaryFault::Status:
      return "unexpected Git file preview output";
    case DiffSummaryFault::Rename:
      return "unexpected Git rename preview output";
    case DiffSummaryFault::Counts:
      return "unexpected Git reset diff stat output";
  }
  // Reached only by a value outside the enumerators; it gives the function a return on every path.
  return "";
}

// "<id> U+001F <subject>" records, NUL-ended.
Result<std::vector<PlannedCommit>> parse_commit_records(std::string_view output,
                                                        std::string_view fault) {
  std::vector<PlannedCommit> commits;
  for (std::string_view record : nul_records(output)) {
    // A line break in front of a record would otherwise become part of the commit id.
    if (record.front() == '\n') record.remove_prefix(1);
    if (record.empty()) continue;
    // The split is at the first separator, so a later U+001F stays in the subject.
    std::size_t separator = record.find('\x1f');
    if (separator == std::string_view::npos) {
      return std::unexpected(AppError::git_failed(std::string(fault)));
    }
    commits.push_back(
        {std::string(record.substr(0, separator)), std::string(record.substr(separator + 1))});
  }
  return commits;
}

}  // namespace

Result<std::vector<std::string>> list_dirty_paths(const std::filesystem::path& repository) {
  GitOutput output = VM_TRY(run_git_checked(status_run(repository, StatusFormat::V1)));
  std::vector<std::string> paths;
  for (StatusRecord& record : VM_TRY(parse_status_v1(output.stdout_bytes))) {
    // Ignored files do not make the tree dirty. All other records count, untracked files among
    // them.
    if (record.kind != StatusRecord::Kind::Ignored) paths.push_back(std::move(record.path));
  }
  return paths;
}

// The path is taken by value and moved into the task, which may still be running after the
// caller's own path is gone.
std::future<Result<std::vector<std::string>>> list_dirty_paths_beside(
    std::filesystem::path repository) {
  return start_beside(
      [repository = std::move(repository)] { return list_dirty_paths(repository); });
}

Result<CommitDiffPreview> preview_commit_diff(const std::filesystem::path& repository,
                                              const std::string& from, const std::string& to,
                                              std::size_t file_limit) {
  CommitDiffPreview preview;
  // Equal ids give an empty preview without running git.
  if (from == to) return preview;
  GitOutput output = VM_TRY(run_git_checked(diff_summary_run(repository, from, to)));
  auto records = parse_diff_summary(output.stdout_bytes);
  if (!records) {
    return std::unexpected(AppError::git_failed(std::string(diff_fault_text(records.error()))));
  }
  // Counted before the limit applies. With a limit of 1 and two files adding 3 and 4 lines,
  // file_count is 2, additions is 7 and files holds one entry.
  preview.file_count = records->size();
  for (DiffSummaryRecord& record : *records) {
    std::uint64_t additions = line_count(record.additions);
    std::uint64_t deletions = line_count(record.deletions);
    preview.additions += additions;
    preview.deletions += deletions;
    // Goes on instead of breaking off, because the remaining files still have to be added to the
    // totals.
    if (preview.files.size() >= file_limit) continue;
    ChangedFile file;
    file.path = std::move(record.path);
    file.old_path = std::move(record.old_path);
    file.status = std::move(record.status);
    file.additions = additions;
    file.deletions = deletions;
    preview.files.push_back(std::move(file));
  }
  return preview;
}

Result<CommitListPreview> list_reset_commits(const std::filesystem::path& repository,
                                             const std::string& tip, const std::string& base,
                                             std::size_t limit) {
  CommitListPreview preview;
  // Nothing lies between a commit and itself, so the count stays 0.
  if (tip == base) return preview;
  // "base..tip" selects the commits reachable from tip but not from base.
  const std::vector<std::string> range = {base + ".." + tip};
  // The count walks without formatting a record; only what is shown is formatted.
  GitOutput counted = VM_TRY(run_git_checked(commit_count_run(repository, range)));
  // `digits` is a view into this string, so the string needs a name to outlive the parsing.
  std::string count_text = text::to_utf8_lossy(counted.stdout_bytes);
  std::string_view digits = trim_unicode_space(count_text);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), preview.count);
  // The whole text must be one number. Empty, overflowing or trailing text is an error here,
  // unlike in line_count, since a wrong total would mislead the plan.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(AppError::git_failed("unexpected Git reset preview output"));
  }
  // A limit of 0 asks for the count alone and saves the second run.
  if (preview.count == 0 || limit == 0) return preview;
  std::optional<std::size_t> max_count;
  // SIZE_MAX stands for no limit, and git is then given no maximum at all.
  if (limit != SIZE_MAX) max_count = limit;
  GitOutput listed =
      VM_TRY(run_git_checked(commits_with_subjects_run(repository, range, max_count)));
  preview.commits =
      VM_TRY(parse_commit_records(listed.stdout_bytes, "unexpected Git reset preview output"));
  return preview;
}

Result<std::vector<PlannedCommit>> list_range_commits(const std::filesystem::path& repository,
                                                      const std::string& from,
                                                      const std::string& to) {
  // Unlike list_reset_commits, this returns the whole range without a cap or a count, oldest
  // first.
  if (from == to) return std::vector<PlannedCommit>();
  const std::vector<std::string> range = {from + ".." + to};
  GitOutput listed =
      VM_TRY(run_git_checked(commits_with_subjects_oldest_first_run(repository, range)));
  return parse_commit_records(listed.stdout_bytes, "unexpected Git rebase commit preview output");
}

Result<std::string> read_commit_subject(const std::filesystem::path& repository,
                                        const std::string& commit) {
  const std::vector<std::string> revisions = {commit};
  GitOutput output = VM_TRY(run_git_checked(commit_subjects_run(repository, revisions)));
  std::string subject = text::to_utf8_lossy(output.stdout_bytes);
  // Only the line end git adds is removed; blanks at the end of the subject stay.
  while (!subject.empty() && (subject.back() == '\n' || subject.back() == '\r')) {
    subject.pop_back();
  }
  return subject;
}

}  // namespace vellumark
