#pragma once

// "git diff --numstat": added and deleted lines per path, NUL-separated so that no path is
// quoted or cut at a rename arrow.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// One record: the two count fields as git printed them ("-" for a binary file) and the path;
// a rename or copy also has the path it came from.
struct NumstatRecord {
  std::string_view additions;
  std::string_view deletions;
  std::string_view path;
  std::optional<std::string_view> old_path;
  bool operator==(const NumstatRecord&) const = default;
};

// The working tree against the index, or with `cached` the index against HEAD; no textconv
// or external diff driver of the user changes the counts.
GitRun numstat_run(const std::filesystem::path& repository, bool cached);
// The same for these paths alone, each a literal pathspec after "--".
GitRun numstat_run(const std::filesystem::path& repository, bool cached,
                   std::span<const std::string> paths);

// Records of "--numstat -z" output; none when a record has fewer than two tabs or a rename
// lacks its paths.
std::optional<std::vector<NumstatRecord>> parse_numstat(std::string_view output);

}  // namespace vellumark
