#pragma once

// "git ls-files": what the index holds, read without touching the working tree.

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// Every tracked path.
GitRun ls_files_run(const std::filesystem::path& repository);
// Untracked paths the ignore rules exclude; with `directories`, a wholly ignored folder is one
// entry ending in "/" instead of every file in it.
GitRun ignored_files_run(const std::filesystem::path& repository, bool directories);
// Every index entry with its mode and stage.
GitRun staged_files_run(const std::filesystem::path& repository);
// The entries of unmerged paths: empty output means no conflict. The index alone says so, so
// no hook-capable comparison of the working tree runs.
GitRun unmerged_files_run(const std::filesystem::path& repository);

// The entries of the given paths (each a literal pathspec, so a folder's name selects what it
// holds); none given lists the whole index.
GitRun staged_entries_run(const std::filesystem::path& repository,
                          std::span<const std::string> paths);
// "--cached -z" over one literal pathspec per path: the tracked files of a selection of files
// and folders, in git's order.
GitRun tracked_paths_run(const std::filesystem::path& repository,
                         std::span<const std::string> paths);

// Every path the index does not track, ignored ones included; a folder git tracks nothing in
// is one entry ending in "/".
GitRun untracked_and_ignored_run(const std::filesystem::path& repository);

// One index entry of "staged" output.
struct IndexEntry {
  std::string_view mode;
  std::string_view object_id;
  char stage = '0';
  std::string_view path;
  bool operator==(const IndexEntry&) const = default;
};
// Every entry, read strictly: a mode of the four git writes, an id of 40 or 64 hexadecimal
// digits, a stage from 0 to 3, a non-empty path (git's bytes, UTF-8 or not); none when any
// record breaks a rule.
std::optional<std::vector<IndexEntry>> parse_index_entries(std::string_view staged_output);

// The paths of gitlink (submodule) entries in "staged" output, as git printed them.
std::set<std::string> gitlink_paths(std::string_view staged_output);

}  // namespace vellumark
