#include "working_tree/cli_status.h"

#include <atomic>
#include <cstdint>
#include <optional>

#include "git_command/git_runner.h"
#include "git_command/tool_search_path.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Zero while v2 is in use; once a git refused v2, the tool configuration generation of that
// read plus one. Setting another git path or refreshing tool detection advances the generation,
// which is what forgets the fall-back: the next read tries v2 again.
std::atomic<std::uint64_t> porcelain_v1_fallback{0};

bool porcelain_v1_fallback_holds_for(std::uint64_t generation) {
  return porcelain_v1_fallback.load(std::memory_order_relaxed) == generation + 1;
}

const GitArguments kStatusV2 = {"status", "--porcelain=v2", "-z", "--untracked-files=all"};
const GitArguments kStatusV1 = {"status", "--porcelain=v1", "-z", "--untracked-files=all"};

std::vector<std::string_view> nul_records(std::string_view output) {
  std::vector<std::string_view> records;
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) records.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return records;
}

AppError unexpected_record(std::string_view record) {
  return AppError::git_failed("unexpected working-tree status record: " +
                              text::to_utf8_lossy(record));
}

// Splits at single blanks into at most `count` fields, the last one keeping its blanks.
std::vector<std::string_view> split_fields(std::string_view record, std::size_t count) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() + 1 < count) {
    std::size_t blank = record.find(' ', start);
    if (blank == std::string_view::npos) break;
    fields.push_back(record.substr(start, blank - start));
    start = blank + 1;
  }
  fields.push_back(record.substr(start));
  return fields;
}

WorkingTreeStatusEntry path_only_entry(std::string path, bool untracked) {
  WorkingTreeStatusEntry entry;
  entry.path = std::move(path);
  entry.untracked = untracked;
  entry.ignored = !untracked;
  return entry;
}

bool is_conflict_pair(std::string_view xy) {
  for (std::string_view pair : {"AA", "AU", "DD", "DU", "UA", "UD", "UU"}) {
    if (xy == pair) return true;
  }
  return false;
}

}  // namespace

Result<std::vector<WorkingTreeStatusEntry>> parse_porcelain_v2_status(std::string_view output) {
  std::vector<std::string_view> records = nul_records(output);
  std::vector<WorkingTreeStatusEntry> entries;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Fields are split on the raw bytes so an invalid byte in a path cannot shift them.
    std::string_view record = records[i];
    switch (record.front()) {
      case '1': {
        auto fields = split_fields(record, 9);
        if (fields.size() < 9) return std::unexpected(unexpected_record(record));
        entries.push_back(build_tracked_status_entry(text::to_utf8_lossy(fields[8]), std::nullopt,
                                                     fields[1], fields[2], false));
        break;
      }
      case '2': {
        auto fields = split_fields(record, 10);
        if (fields.size() < 10 || i + 1 >= records.size())
          return std::unexpected(unexpected_record(record));
        std::string old_path = text::to_utf8_lossy(records[++i]);
        entries.push_back(build_tracked_status_entry(
            text::to_utf8_lossy(fields[9]), std::move(old_path), fields[1], fields[2], false));
        break;
      }
      case 'u': {
        auto fields = split_fields(record, 11);
        if (fields.size() < 11) return std::unexpected(unexpected_record(record));
        entries.push_back(build_tracked_status_entry(text::to_utf8_lossy(fields[10]), std::nullopt,
                                                     fields[1], fields[2], true));
        break;
      }
      case '?':
      case '!': {
        if (record.size() < 2) return std::unexpected(unexpected_record(record));
        std::string path =
            record.size() > 2 ? text::to_utf8_lossy(record.substr(2)) : std::string();
        entries.push_back(path_only_entry(std::move(path), record.front() == '?'));
        break;
      }
      default:
        return std::unexpected(unexpected_record(record));
    }
  }
  return entries;
}

Result<std::vector<WorkingTreeStatusEntry>> parse_porcelain_v1_status(std::string_view output) {
  std::vector<std::string_view> records = nul_records(output);
  std::vector<WorkingTreeStatusEntry> entries;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string_view record = records[i];
    if (record.size() < 4 || record[2] != ' ') return std::unexpected(unexpected_record(record));
    std::string_view xy = record.substr(0, 2);
    std::string path = text::to_utf8_lossy(record.substr(3));
    if (xy == "??" || xy == "!!") {
      entries.push_back(path_only_entry(std::move(path), xy == "??"));
      continue;
    }
    std::optional<std::string> old_path;
    if (xy.find_first_of("RC") != std::string_view::npos) {
      if (i + 1 >= records.size()) return std::unexpected(unexpected_record(record));
      old_path = text::to_utf8_lossy(records[++i]);
    }
    entries.push_back(build_tracked_status_entry(std::move(path), std::move(old_path), xy, "N...",
                                                 is_conflict_pair(xy)));
  }
  return entries;
}

void collect_gitlink_paths(std::string_view ls_files_output, std::set<std::string>& paths) {
  for (std::string_view record : nul_records(ls_files_output)) {
    if (record.size() < 7 || !record.starts_with("160000 ")) continue;
    std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos) continue;
    paths.insert(text::to_utf8_lossy(record.substr(tab + 1)));
  }
}

Result<std::vector<WorkingTreeStatusEntry>> read_porcelain_v1_status(
    const std::filesystem::path& repository) {
  GitOutput status = VM_TRY(run_git_checked(repository, kStatusV1, {}, kGitQueryDeadline));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(parse_porcelain_v1_status(status.stdout_bytes));
  bool any_tracked = false;
  for (const WorkingTreeStatusEntry& entry : entries) any_tracked |= !entry.untracked;
  if (!any_tracked) return entries;
  GitOutput stage =
      VM_TRY(run_git_checked(repository, {"ls-files", "--stage", "-z"}, {}, kGitQueryDeadline));
  std::set<std::string> gitlinks;
  collect_gitlink_paths(stage.stdout_bytes, gitlinks);
  for (WorkingTreeStatusEntry& entry : entries) {
    if (gitlinks.contains(entry.path)) entry.submodule = true;
  }
  return entries;
}

Result<std::vector<WorkingTreeStatusEntry>> read_cli_status_records(
    const std::filesystem::path& repository) {
  std::uint64_t generation = tool_configuration_generation();
  if (porcelain_v1_fallback_holds_for(generation)) return read_porcelain_v1_status(repository);
  Result<GitOutput> run = run_git_checked(repository, kStatusV2, {}, kGitQueryDeadline);
  Result<std::vector<WorkingTreeStatusEntry>> v2 =
      run ? parse_porcelain_v2_status(run->stdout_bytes)
          : Result<std::vector<WorkingTreeStatusEntry>>(std::unexpected(run.error()));
  if (v2) return v2;
  Result<std::vector<WorkingTreeStatusEntry>> v1 = read_porcelain_v1_status(repository);
  if (!v1) return v2;
  porcelain_v1_fallback.store(generation + 1, std::memory_order_relaxed);
  return v1;
}

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_ignored(
    const std::filesystem::path& repository) {
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_cli_status_records(repository));
  GitOutput ignored = VM_TRY(run_git_checked(
      repository, {"ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z"},
      {}, kGitQueryDeadline));
  for (std::string_view record : nul_records(ignored.stdout_bytes))
    entries.push_back(path_only_entry(text::to_utf8_lossy(record), false));
  return entries;
}

bool porcelain_v1_fallback_active() {
  return porcelain_v1_fallback_holds_for(tool_configuration_generation());
}

void reset_porcelain_v1_fallback() { porcelain_v1_fallback.store(0, std::memory_order_relaxed); }

}  // namespace vellumark
