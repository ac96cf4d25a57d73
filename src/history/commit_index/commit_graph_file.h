#pragma once

// The commits of a repository's commit-graph, read from git's own files: the single
// "objects/info/commit-graph", or the chain of layers under "objects/info/commit-graphs". git
// writes one with every "git gc" and takes ids, parents and commit times from it in its own
// walks; the commit index takes the same from it, a few dozen bytes a commit read straight from
// the file, where git's walk of a long history holds every commit object it meets.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "history/commit_index/commit_index.h"

namespace vellumark {

// Nothing where there is no graph, it is not of SHA-1 ids, or its bytes are not a whole,
// consistent graph (a layer missing, a chunk out of bounds, a parent that is no commit of it,
// an id out of order): the commit index is then read from git's walk, as without a graph.
std::optional<NumberedCommits> read_commit_graph(const std::filesystem::path& objects_directory);

// How many commits that graph holds, from the headers of its files alone; nothing where there
// is no graph or its headers are not whole.
std::optional<std::uint64_t> commit_graph_commits(const std::filesystem::path& objects_directory);

}  // namespace vellumark
