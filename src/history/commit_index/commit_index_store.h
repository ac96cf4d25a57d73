#pragma once

// The commit index of each repository, kept in a file of its own under the cache folder and
// brought up to date before a walk: the commits git's walk of the missing roots prints, without
// those the index already holds. A new index starts from the repository's commit-graph where
// git keeps one, so that git walks only what is newer than it. Walks side by side share one
// copy of an index, read once. Nothing here ever decides what a walk shows: where the index
// cannot stand for git (no folder and no quick read of the objects, a shallow clone, grafted or
// replaced commits, a root that is no SHA-1 commit, a failed read) the caller walks with git, as
// without an index.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "errors/app_error.h"
#include "history/commit_index/commit_graph_walk.h"
#include "history/commit_index/commit_index.h"
#include "history/history_commit.h"

namespace vellumark {

struct HistoryWalkEntry;

// Where the indexes are kept. Without a folder (the start) none is kept on disk: an index
// stands for git's walk only where it is read from the objects side by side, which costs less
// than git's walk of the whole history, and only in memory, for as long as walks hold it.
void set_commit_index_folder(std::optional<std::filesystem::path> folder);

// The most commits one git run of a walk that builds an index may print; tests shorten it.
inline constexpr std::uint64_t kCommitIndexWalkRun = 50'000;
void set_commit_index_walk_run(std::uint64_t commits);

// Whether the repository's index is there to walk: on disk, or in memory while walks hold it. It
// walks faster than git does: without a commit-graph git walks the whole history before it gives
// the first commit of its date order, and with one a history of many branches still costs it a long
// walk, while the index of a million commits loads and walks in about 60 ms.
bool commit_index_may_serve(const std::filesystem::path& repository);

// Whether a first page should build the repository's index rather than ask git, given how
// long git took for the last one: where an index may serve it, and no commit-graph lets git
// start its date order before it has walked the whole history, or git's last first page took
// longer than the index of its graph's commits loads and walks (about 150 ns a commit), or
// than 250 ms where that cannot be told. Building costs a read of the commit-graph, or where
// there is none one walk of that history, which such a first page costs git anyway.
bool commit_index_worth_building(const std::filesystem::path& repository,
                                 std::optional<std::chrono::milliseconds> git_first_page);

// Whether a first page of the repository waits for a walk of its whole history, git's or the
// one that builds the commit index: no commit-graph lets git start its date order early, no
// index on disk stands for the walk, and the repository's packs hold enough objects for such a
// walk to take a while.
bool first_page_walks_whole_history(const std::filesystem::path& repository);
// For tests: from how many packed objects that counts as taking a while.
inline constexpr std::uint64_t kObjectsOfALongWalk = 60'000;
void set_objects_of_a_long_walk(std::uint64_t objects);

// git's date-order walk of the roots read straight from the repository's commit-graph, where
// the graph may stand for git's walk as the index may (no cache folder is needed); nothing
// otherwise. It reads only as far as it is taken: the first page of a long history costs a
// few hundred commits, where git walks down to its oldest root first. Roots newer than the
// graph (commits made since git wrote it) are walked by git down to the graph's commits first,
// unless that is more than `kMostCommitsBeyondGraph` commits.
inline constexpr std::uint64_t kMostCommitsBeyondGraph = 10'000;
inline constexpr std::uint64_t kBeyondGraphRun = 2'000;
// For tests: that bound, and the most commits one run of git's walk of them may print.
void set_walk_beyond_graph(std::uint64_t most, std::uint64_t run);
std::optional<CommitGraphWalk> commit_graph_walk(const std::filesystem::path& repository,
                                                 std::span<const HistoryRoot> roots);

// The walk of the roots in git's date order, as `stream_history_walk` hands it on, from the
// repository's index; false, before anything is handed on, when the index cannot serve.
// `consume` errors end the walk.
Result<bool> walk_with_commit_index(const std::filesystem::path& repository,
                                    std::span<const HistoryRoot> roots,
                                    const std::function<Result<void>(HistoryWalkEntry&&)>& consume,
                                    std::optional<std::uint64_t> max_count);

// The ids of the same walk, all of them, from the repository's index; none when it cannot
// serve. Half the index's memory, and the index itself is let go before this returns, unless
// another walk still holds it: for walks whose every commit is then read at length.
std::optional<std::vector<CommitIndexId>> commit_ids_walked_by_index(
    const std::filesystem::path& repository, std::span<const HistoryRoot> roots,
    std::optional<std::uint64_t> max_count);

}  // namespace vellumark
