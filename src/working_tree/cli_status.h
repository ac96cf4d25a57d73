#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/porcelain_fallback.h"
#include "git_command/verbs/git_status.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// Parsers of git's NUL-separated status output; any unknown record fails the whole read.
Result<std::vector<WorkingTreeStatusEntry>> parse_porcelain_v2_status(std::string_view output);
// v1 records without the submodule flag (that needs ls-files).
Result<std::vector<WorkingTreeStatusEntry>> parse_porcelain_v1_status(std::string_view output);
// Adds the gitlink paths of "ls-files --stage -z" output to the set.
void collect_gitlink_paths(std::string_view ls_files_output, std::set<std::string>& paths);

Result<std::vector<WorkingTreeStatusEntry>> read_porcelain_v1_status(
    const std::filesystem::path& repository);
// Entries without line counts and without ignored paths; v2 first unless a git refused it.
Result<std::vector<WorkingTreeStatusEntry>> read_cli_status_records(
    const std::filesystem::path& repository);
// The entries with the records they came from, one each and in order (v2 only: a read that
// fell back to v1 has no records).
struct StatusRead {
  std::vector<WorkingTreeStatusEntry> entries;
  std::vector<StatusRecord> records;
};
Result<StatusRead> read_cli_status_read(const std::filesystem::path& repository);
// The entries of v2 records, with them.
StatusRead status_read_of(std::vector<StatusRecord> records);

// read_cli_status_records, then the ignored paths (folders end in "/").
Result<std::vector<WorkingTreeStatusEntry>> read_status_with_ignored(
    const std::filesystem::path& repository);

}  // namespace vellumark
