#pragma once

// Added and deleted lines of the commits of one history page, each against its first parent
// (a root commit against the empty tree).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "lib/repository_caches.h"

namespace vellumark {

struct HistoryReadCandidate;

inline constexpr std::string_view kMissingMergeTotals = "Missing merge totals";
inline constexpr std::string_view kUnexpectedTotalsOutput = "unexpected commit totals output";

// Commit id -> (added, deleted), as read from one `git show --numstat` run.
using HistoryTotalsTable = std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>>;

// Sets additions and deletions of every commit of the page. Totals counted before are taken
// from the totals the repository's `cache` keeps, and what is counted is kept there; with the
// libgit2 candidate the others are counted in process, merges included; what libgit2 leaves
// (or everything without it) is counted by one git run.
Result<void> fill_history_totals(const std::filesystem::path& path, RepositoryCache& cache,
                                 std::span<HistoryCommit> commits, HistoryReadCandidate* candidate);

// The same through one git run alone. A commit that git's output does not report is
// "unexpected commit totals output" rather than a silent 0 and 0. Where git cannot count some
// commits (an object of theirs it cannot read), the others are counted in smaller runs and
// those keep 0 and 0, not counted, as git log still lists them.
Result<void> cli_history_totals(const std::filesystem::path& path,
                                std::span<HistoryCommit> commits);
// The same, with the folders of the paths git reported (nothing when git quoted a path) and
// the ids of the commits git could not count.
Result<void> cli_history_totals(const std::filesystem::path& path, std::span<HistoryCommit> commits,
                                std::optional<std::vector<std::string>>* folders,
                                std::vector<std::string>* unknown);

// The folders ("" is the top) of the paths of numstat lines; nothing when a path is quoted.
std::optional<std::vector<std::string>> numstat_output_folders(std::string_view output);

// The numstat output of that run, in one pass: a header line of a full id (40 or 64
// hexadecimal digits) starts a commit; numstat lines add to it; unreadable lines add nothing.
HistoryTotalsTable parse_history_totals_output(std::string_view output);

}  // namespace vellumark
