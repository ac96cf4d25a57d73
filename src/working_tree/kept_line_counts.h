#pragma once

// Line counts of a status poll kept per path in the repository's caches, so that a poll of an
// unchanged tree counts nothing: staged counts by the path's HEAD and index objects, unstaged ones
// by its index object and the working-tree file as stat sees it (size, times, inode, mode),
// untracked files by that stat alone. What changed is counted again, the working-tree side for
// those paths only. Every count is dropped when the rules git counts by change: the configuration,
// the attributes files, a ".gitattributes" of a counted path's folders, one the status lists.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "git_command/verbs/git_status.h"
#include "lib/repository_caches.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// Every function here takes the entry of the caches the counts of `repository` are kept in.

// What a poll reads beside git's status, before its entries are known: the stamp of the rules
// and the stat of every file a count is kept for. Nothing where the repository cannot be
// located.
struct KeptCountsAhead;
std::shared_ptr<const KeptCountsAhead> look_ahead_of_status(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root);

// The line counts of untracked files no count is kept for, read as soon as git has listed
// them (a first poll, new files), while the rest of the status is still read. Each file is
// stated before it is read; the stat is what its count is then kept by.
struct UntrackedCountsAhead;
std::shared_ptr<const UntrackedCountsAhead> count_untracked_ahead(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::filesystem::path& worktree_root, std::span<const std::string> listed,
    std::chrono::system_clock::time_point read_started);

// True once per repository and entry of the caches: for the poll that finds nothing kept,
// whatever road it then takes.
bool take_first_poll(const std::filesystem::path& repository, RepositoryCache& cache);

// Whether a status poll may answer before it has counted thousands of changed files, leaving
// the rest to be counted in the background for a later poll. The application turns it on;
// without it every reply holds every count.
void set_unstaged_counts_deferred(bool on);
bool unstaged_counts_deferred();
// From how many files to count a poll may leave some pending (a smaller tree answers with
// every count, as it always has), and how long after its status read it waits for them, as a
// share of the time that read took.
inline constexpr std::size_t kLeastDeferredCountFiles = 1'000;
inline constexpr double kDeferredCountShareOfStatusRead = 0.25;
// Other rules than those (tests).
void set_deferred_count_rules(std::size_t least_files, double share_of_status_read);
// When a poll that may leave counts pending stops waiting for them: `read_started` and
// `status_read` are when its status read started and when it ended.
std::chrono::steady_clock::time_point counts_deadline(
    std::chrono::steady_clock::time_point read_started,
    std::chrono::steady_clock::time_point status_read);

// What was read beside git's status. `stats`, taken before the status was read, stands for the
// stats of the files it holds; what `untracked` and `changed` wait for, for the files they
// counted (each asked only once the work that needs neither is under way).
// With a `counts_deadline`, many files left to count after the status are counted in the
// background: those not counted by then are left out and `counts_pending` is set.
struct ChangedCountsAhead;
struct ReadBesideStatus {
  const KeptCountsAhead* stats = nullptr;
  std::function<std::shared_ptr<const UntrackedCountsAhead>()> untracked;
  std::function<std::shared_ptr<const ChangedCountsAhead>()> changed;
  std::optional<std::chrono::steady_clock::time_point> counts_deadline;
  bool* counts_pending = nullptr;
};

// Fills the four counts of the entries as apply_line_counts would; `records` are the v2
// records the entries came from, one each. Without them, or where the repository cannot be
// located, it is apply_line_counts itself.
Result<void> apply_kept_line_counts(const std::filesystem::path& repository, RepositoryCache& cache,
                                    const std::optional<std::filesystem::path>& worktree_root,
                                    std::vector<WorkingTreeStatusEntry>& entries,
                                    std::span<const StatusRecord> records,
                                    const ReadBesideStatus& beside = {});

}  // namespace vellumark
