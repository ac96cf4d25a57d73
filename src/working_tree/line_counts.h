#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "repository/repository_stamp.h"
#include "working_tree/cli_status.h"
#include "working_tree/polled_status_read.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

using OptionalLineCount = std::optional<std::uint32_t>;
// Path → (additions, deletions); a later record for a path wins.
using NumstatCounts = std::map<std::string, std::pair<OptionalLineCount, OptionalLineCount>>;

struct NumstatLine {
  std::string path;
  OptionalLineCount additions;
  OptionalLineCount deletions;
};

// Nothing for a line with fewer than two tabs; "-" (binary) and junk give absent counts.
std::optional<NumstatLine> parse_numstat_line(std::string_view line);
// Every line of "git diff --numstat" output (decoded lossily when it is not UTF-8).
Result<NumstatCounts> parse_numstat_output(std::string_view output);
Result<NumstatCounts> read_numstat_counts(const std::filesystem::path& repository, bool cached);
// The whole content of a regular file of at most `limit` bytes (it may grow to the limit while
// read); nothing for anything else, a symbolic link included unless `follow_links`. `stated`,
// when given, receives the stat taken before the file was opened (not existing where it failed).
std::optional<std::string> read_regular_file_up_to(const std::filesystem::path& file,
                                                   std::size_t limit, bool follow_links,
                                                   FileStat* stated = nullptr);
// Lines of a regular text file up to 1 MiB; nothing for anything else. `stated` as above (the
// link followed).
OptionalLineCount count_untracked_file_lines(const std::filesystem::path& file,
                                             FileStat* stated = nullptr);

// Fills the four counts in place; untracked files are counted only when the root is known.
Result<void> apply_line_counts(const std::filesystem::path& repository,
                               const std::optional<std::filesystem::path>& worktree_root,
                               std::vector<WorkingTreeStatusEntry>& entries);

// A status read handing over the entries with the v2 records they came from (none where it
// fell back to v1), and the untracked files to `listed` as soon as it has them where it lists
// them apart.
using StatusRecordsRead = std::function<Result<StatusRead>(const UntrackedListed& listed)>;

// The read's entries with their line counts kept per path in `cache`, the entry of the caches
// of the call that reads (kept_line_counts.h): the files of
// kept counts are stated, and on a first poll the changed files counted, while it reads. With
// `counts_pending`, a read of thousands of changes may leave counts out while they are counted
// in the background (set_unstaged_counts_deferred); it is set when some were.
Result<std::vector<WorkingTreeStatusEntry>> read_status_with_kept_counts(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root, const StatusRecordsRead& read,
    bool* counts_pending = nullptr);

// The same of git's status.
Result<std::vector<WorkingTreeStatusEntry>> read_cli_status_with_counts(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root, bool* counts_pending = nullptr);
Result<std::vector<WorkingTreeStatusEntry>> working_tree_status_with_counts(
    const std::filesystem::path& repository);

}  // namespace vellumark
