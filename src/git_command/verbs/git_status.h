#pragma once

// "git status" in its machine forms.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

enum class StatusFormat { V2, V1 };

// One record of "--porcelain -z" output, its path bytes as git printed them.
struct StatusRecord {
  enum class Kind { Changed, Renamed, Unmerged, Untracked, Ignored };
  Kind kind = Kind::Changed;
  std::string xy;         // the two status letters ("." for none in v2, " " in v1)
  std::string submodule;  // v2's submodule field ("N..." when not one); "N..." for v1
  std::string path;
  std::optional<std::string> original_path;  // renames and copies
  // v2's object names of the path in HEAD and in the index ("1" and "2" records), empty
  // otherwise: what a change's line counts are known by.
  std::string head_object;
  std::string index_object;
  bool operator==(const StatusRecord&) const = default;
};

// Every path, untracked files one by one, NUL-separated; no index refresh that would take
// the lock another git may be holding.
GitRun status_run(const std::filesystem::path& repository, StatusFormat format);
// The v2 records of tracked paths only: no untracked file is looked for. Git then leaves out
// what a submodule holds untracked too, so this answers as status_run only where the index
// has no gitlink.
GitRun tracked_status_run(const std::filesystem::path& repository);
// The v1 records of tracked paths that differ from HEAD or the index: empty output when the
// tracked files are clean.
GitRun tracked_changes_run(const std::filesystem::path& repository);
// Every changed and untracked path as short status lines; nothing printed when there is none.
GitArguments changes_listing_arguments();
// The record status_run gives an untracked file.
StatusRecord untracked_status_record(std::string_view path);

// An unknown record fails the whole read: a half-understood status is worse than none.
Result<std::vector<StatusRecord>> parse_status_v2(std::string_view output);
Result<std::vector<StatusRecord>> parse_status_v1(std::string_view output);

// The short status of every changed path, paths unquoted whatever core.quotePath says.
GitRun short_status_run(const std::filesystem::path& repository);

// The path of the next line of a short status listing, taken off the front of `listing`: the
// line from its fourth byte up to " -> " (a rename gives its old path), lines under 3 bytes
// skipped, nothing unquoted; none once the listing is used up.
std::optional<std::string_view> next_status_path(std::string_view& listing);

}  // namespace vellumark
