#include "reflog/lost_commits.h"

#include <unordered_set>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_reflog.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

AppError malformed(std::string_view text) { return AppError::git_failed(std::string(text)); }

}  // namespace

Result<ReflogEntry> parse_reflog_entry(std::string_view record) {
  std::vector<std::string_view> fields;
  for (;;) {
    if (fields.size() == 4) {
      fields.push_back(record);  // the subject keeps any further separators
      break;
    }
    std::size_t separator = record.find('\x1f');
    fields.push_back(record.substr(0, separator));
    if (separator == std::string_view::npos) break;
    record.remove_prefix(separator + 1);
  }
  if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty())
    return std::unexpected(malformed("invalid reflog entry"));
  // git prints no time for a commit dated before 1970: shown, as git shows it, at 0.
  std::optional<std::uint64_t> created =
      fields.size() > 3 ? git_unsigned_seconds(fields[3]) : std::nullopt;
  if (!created) return std::unexpected(malformed("invalid reflog timestamp"));
  return ReflogEntry{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                     fields.size() > 4 ? std::string(fields[4]) : std::string(), *created};
}

Result<std::vector<ReflogEntry>> list_reflog_work(const std::filesystem::path& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (std::holds_alternative<UnbornHead>(snapshot.head)) return std::vector<ReflogEntry>();
  // "--all" reaches the newest stash alone: an older one, kept by the stash's reflog only, is
  // as lost as any commit a reflog alone still names, and is listed as one.
  // Standard output alone is read: a warning git prints on standard error names no commit.
  GitOutput unreachable = VM_TRY(run_git_checked(reflog_only_commits_run(snapshot.path)));
  std::unordered_set<std::string> lost;
  for (std::string_view line : output_lines(unreachable.stdout_bytes)) {
    if (!line.empty()) lost.emplace(line);
  }
  if (lost.empty()) return std::vector<ReflogEntry>();

  GitOutput reflog = VM_TRY(run_git_checked(all_reflogs_run(snapshot.path, kReflogEntriesRead)));
  std::vector<ReflogEntry> entries;
  for (std::string_view record : log_records(reflog.stdout_bytes)) {
    entries.push_back(VM_TRY(parse_reflog_entry(record)));
  }
  std::vector<ReflogEntry> taken;
  for (ReflogEntry& entry : entries) {
    if (taken.size() == kLostCommitsListed) break;
    // Taking a commit out of the set skips its later entries.
    if (lost.erase(entry.commit) > 0) taken.push_back(std::move(entry));
  }
  return taken;
}

}  // namespace vellumark
