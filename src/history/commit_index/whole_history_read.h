#pragma once

// A whole history read for a new commit index without git's walk. git's walk reads one commit
// after another, each found in the one before, and takes as long as reading every commit in a
// row: 0.45 s for 100,000 commits. Here the commits are known before any is read, from the
// packs' own indexes (packed_commit_ids.h) and the loose objects, so several "cat-file" runs read
// them side by side. Reachability is then followed in process, and only what the roots reach
// is kept. Commits the packs hold as deltas are read the same way, a round at a time, as the
// walk meets them.

#include <filesystem>
#include <optional>
#include <span>

#include "history/commit_index/commit_index.h"

namespace vellumark {

// The commits `roots` reach, each with its commit time and parents as "rev-list --timestamp
// --parents" prints them, in no particular order. A commit laid out otherwise than git writes
// it is read through that walk of git's, one run for all such commits. Nothing where this
// cannot stand for git's walk (objects in another repository's store, a commit git cannot
// read, too many rounds of deltas); the caller walks with git then.
std::optional<IndexedCommits> read_whole_history(const std::filesystem::path& repository,
                                                 const std::filesystem::path& objects,
                                                 std::span<const CommitIndexId> roots);

// For tests: how many commits each "cat-file" run reads at least, so that a small history is
// read side by side too.
inline constexpr std::size_t kCommitsPerReader = 10'000;
void set_commits_per_reader(std::size_t commits);

}  // namespace vellumark
