#pragma once

// A whole history read for a new commit index without git's walk. git's walk reads one commit
// after another, each found in the one before, and takes as long as reading every commit in a
// row: 0.45 s for 100,000 commits. Here the commits are known before any is read: the packs'
// own indexes name those they hold whole (packed_commits.h), and a batch-check the loose
// ones. Threads read the packed commits side by side straight from the packs
// (packed_object_reader.h), "cat-file" the loose ones, and reachability is then followed in
// process: only what the roots reach is kept. Commits the packs hold as deltas are read by
// "cat-file" too, a round at a time, as the walk meets them.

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

// For tests: how many packed commits each thread reads at least, so that a small history is
// read side by side too.
inline constexpr std::size_t kCommitsPerReader = 10'000;
void set_commits_per_reader(std::size_t commits);

}  // namespace vellumark
