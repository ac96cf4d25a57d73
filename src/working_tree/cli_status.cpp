/*
 * Runs git status and turns its output into WorkingTreeStatusEntry values. A read tries the v2
 * format first and falls back to v1, and a successful fallback is noted for the current tool
 * configuration so later reads can go straight to v1. Both formats parse into StatusRecord values
 * and meet in status_entries. The v1 path then asks ls-files for gitlinks to set the submodule
 * flag. Entry paths are lossy UTF-8, while the records handed back with v2 entries stay as the
 * parser made them.
 */
#include "working_tree/cli_status.h"

#include <cstdint>
#include <optional>

#include "git_command/git_runner.h"
#include "git_command/porcelain_fallback.h"
#include "git_command/tool_search_path.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_status.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The two states exclude each other here: passing false for `untracked` marks the path as ignored.
WorkingTreeStatusEntry path_only_entry(std::string path, bool untracked) {
  WorkingTreeStatusEntry entry;
  entry.path = std::move(path);
  entry.untracked = untracked;
  entry.ignored = !untracked;
  return entry;
}

// Every kind handled here pushes exactly one entry, in record order. StatusRead depends on that to
// pair entries with records by position, so a new kind needs a case that pushes one too.
std::vector<WorkingTreeStatusEntry> status_entries(const std::vector<StatusRecord>& records) {
  std::vector<WorkingTreeStatusEntry> entries;
  entries.reserve(records.size());
  for (const StatusRecord& record : records) {
    std::string path = text::to_utf8_lossy(record.path);
    switch (record.kind) {
      case StatusRecord::Kind::Untracked:
      case StatusRecord::Kind::Ignored:
        entries.push_back(
            path_only_entry(std::move(path), record.kind == StatusRecord::Kind::Untracked));
        break;
      case StatusRecord::Kind::Changed:
      case StatusRecord::Kind::Renamed:
      case StatusRecord::Kind::Unmerged: {
        std::optional<std::string> old_path;
        if (record.original_path) old_path = text::to_utf8_lossy(*record.original_path);
        entries.push_back(build_tracked_status_entry(std::move(path), std::move(old_path),
                                                     record.xy, record.submodule,
                                                     record.kind == StatusRecord::Kind::Unmerged));
        break;
      }
    }
  }
  return entries;
}

}  // namespace

Result<std::vector<WorkingTreeStatusEntry>> parse_porcelain_v2_status(std::string_view output) {
  return status_entries(VM_TRY(parse_status_v2(output)));
}

Result<std::vector<WorkingTreeStatusEntry>> parse_porcelain_v1_status(std::string_view output) {
  return status_entries(VM_TRY(parse_status_v1(output)));
}

void collect_gitlink_paths(std::string_view ls_files_output, std::set<std::string>& paths) {
  for (const std::string& path : gitlink_paths(ls_files_output)) {
    // Decoded the same way as entry paths, so the lookup in read_porcelain_v1_status still matches
    // when a name is not valid UTF-8.
    paths.insert(text::to_utf8_lossy(path));
  }
}

Result<std::vector<WorkingTreeStatusEntry>> read_porcelain_v1_status(
    const std::filesystem::path& repository) {
  GitOutput status = VM_TRY(run_git_checked(status_run(repository, StatusFormat::V1)));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(parse_porcelain_v1_status(status.stdout_bytes));
  // An untracked path has no index entry and so cannot be a gitlink. A list that is empty or holds
  // nothing but untracked paths therefore saves the second git run.
  bool any_tracked = false;
  for (const WorkingTreeStatusEntry& entry : entries) any_tracked |= !entry.untracked;
  if (!any_tracked) return entries;
  GitOutput stage = VM_TRY(run_git_checked(staged_files_run(repository)));
  std::set<std::string> gitlinks;
  collect_gitlink_paths(stage.stdout_bytes, gitlinks);
  for (WorkingTreeStatusEntry& entry : entries) {
    if (gitlinks.contains(entry.path)) entry.submodule = true;
  }
  return entries;
}

StatusRead status_read_of(std::vector<StatusRecord> records) {
  // The entries must be built before the records are moved into the result.
  std::vector<WorkingTreeStatusEntry> entries = status_entries(records);
  return StatusRead{std::move(entries), std::move(records)};
}

Result<StatusRead> read_cli_status_read(const std::filesystem::path& repository) {
  // Taken before git runs, so a fallback noted at the end belongs to the configuration this read
  // began with.
  std::uint64_t generation = tool_configuration_generation();
  if (porcelain_v1_fallback_holds_for(generation))
    return StatusRead{VM_TRY(read_porcelain_v1_status(repository)), {}};
  Result<GitOutput> run = run_git_checked(status_run(repository, StatusFormat::V2));
  // A failed run and output that does not parse end up in the same error, so both lead to the v1
  // attempt.
  Result<std::vector<StatusRecord>> v2 =
      run ? parse_status_v2(run->stdout_bytes)
          : Result<std::vector<StatusRecord>>(std::unexpected(run.error()));
  if (v2) return status_read_of(std::move(*v2));
  Result<std::vector<WorkingTreeStatusEntry>> v1 = read_porcelain_v1_status(repository);
  // With both formats failing, the cause may have nothing to do with v2. The first error is
  // returned and no fallback is noted.
  if (!v1) return std::unexpected(v2.error());
  note_porcelain_v1_fallback(generation);
  return StatusRead{std::move(*v1), {}};
}

Result<std::vector<WorkingTreeStatusEntry>> read_cli_status_records(
    const std::filesystem::path& repository) {
  return std::move(VM_TRY(read_cli_status_read(repository)).entries);
}

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_ignored(
    const std::filesystem::path& repository) {
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_cli_status_records(repository));
  // Ignored paths come from a separate run and are appended after the status entries. If that run
  // fails, the whole read fails.
  GitOutput ignored = VM_TRY(run_git_checked(ignored_files_run(repository, true)));
  for (std::string_view record : nul_records(ignored.stdout_bytes))
    entries.push_back(path_only_entry(text::to_utf8_lossy(record), false));
  return entries;
}

}  // namespace vellumark
