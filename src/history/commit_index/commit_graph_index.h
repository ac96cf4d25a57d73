#pragma once

// The commit index of what a repository's commit-graph holds. git writes one with every
// "git gc" and takes ids, parents and commit times from it in its own walks; the index takes
// the same from it, where git's walk of a long history holds every commit object it meets.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "history/commit_index/commit_index.h"

namespace vellumark {

// Nothing where there is no graph, it is not of SHA-1 ids, or it is not a whole, consistent
// graph (besides what its reader checks: ids out of order, a commit its own ancestor, an id in
// two layers): the index is then read from git's walk, as without a graph.
std::optional<CommitIndex> read_commit_graph_index(const std::filesystem::path& objects_directory);

// How many commits that graph holds, from the headers of its files alone; nothing where there
// is no graph or its headers are not whole.
std::optional<std::uint64_t> commit_graph_commits(const std::filesystem::path& objects_directory);

}  // namespace vellumark
