/*
 * Copies an opened commit-graph into flat arrays, with parents as graph positions, and hands them
 * to `CommitIndex::of_numbered`, which checks and renumbers them. A failure at any step gives
 * nothing, not a partial index.
 */
#include "history/commit_index/commit_graph_index.h"

#include <vector>

#include "references/library/commit_graph_file.h"

namespace vellumark {

std::optional<CommitIndex> read_commit_graph_index(const std::filesystem::path& objects_directory) {
  std::optional<CommitGraphFile> graph = CommitGraphFile::open(objects_directory);
  if (!graph || !graph->ids_in_order()) return std::nullopt;
  const std::uint32_t count = graph->size();
  NumberedCommits commits;
  commits.ids.resize(count);
  commits.times.reserve(count);
  commits.parent_start.reserve(std::size_t{count} + 1);
  commits.parents.reserve(std::size_t{count} + count / 4);
  std::vector<std::uint32_t> parents;
  for (std::uint32_t position = 0; position < count; ++position) {
    commits.ids[position] = commit_index_id_of(graph->id(position));
    commits.times.push_back(graph->commit_time(position));
    if (!graph->parents(position, parents)) return std::nullopt;
    commits.parents.insert(commits.parents.end(), parents.begin(), parents.end());
    // Closes this commit's run of parents; the array must already hold a leading 0, as
    // `of_numbered` wants count + 1 entries. Parent counts 0, 1, 2 give 0, 0, 1, 3.
    commits.parent_start.push_back(static_cast<std::uint32_t>(commits.parents.size()));
  }
  // Released before `of_numbered` allocates its own arrays; `count` and `commits` are copies.
  graph.reset();  // its mapping, tens of megabytes on a long history
  return CommitIndex::of_numbered(std::move(commits));
}

std::optional<std::uint64_t> commit_graph_commits(const std::filesystem::path& objects_directory) {
  std::optional<CommitGraphFile> graph = CommitGraphFile::open(objects_directory);
  // Ids and parents go unchecked here, so a graph counted may still yield no index.
  if (!graph) return std::nullopt;
  return graph->size();
}

}  // namespace vellumark
