#pragma once

// "git diff --raw --numstat -z" between two commits: each changed path with its status and its
// line counts from one run, NUL-separated so that no path is quoted and a rename keeps its
// counts under its new path.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// One changed path: git's status ("M", "A", "R100" …), the path after the change, the path
// before a rename or copy, and the two count fields as git printed them ("-" for a binary file).
struct DiffSummaryRecord {
  std::string status;
  std::string path;
  std::optional<std::string> old_path;
  std::string additions;
  std::string deletions;
  bool operator==(const DiffSummaryRecord&) const = default;
};

// The changes leading from `from` to `to`, renames found as git does by default whatever the
// user's settings; no external diff or textconv driver changes a count.
GitRun diff_summary_run(const std::filesystem::path& repository, const std::string& from,
                        const std::string& to);

// What part of the output broke its form: a status record, a rename's paths, a count record.
enum class DiffSummaryFault { Status, Rename, Counts };

// The records in git's order, counts joined to their paths.
std::expected<std::vector<DiffSummaryRecord>, DiffSummaryFault> parse_diff_summary(
    std::string_view output);

}  // namespace vellumark
