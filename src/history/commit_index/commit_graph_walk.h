#pragma once

// git's date-order walk of a set of roots, read straight from the repository's commit-graph and
// only as far as it is taken. A commit's topological level is above every parent's, so once
// every commit of the walk above a level has been met, the children of a commit at that level
// are all known: the walk meets commits level by level from the top, no deeper than the next
// commit it gives needs. git's own walk with the same graph meets every commit down to the
// oldest root first (a tag near the first commit makes that the whole history).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "history/commit_index/commit_index.h"
#include "references/library/commit_graph_file.h"

namespace vellumark {

class CommitGraphWalk {
 public:
  // The walk of `roots`, given in the walk's order; nothing unless the graph or `beyond` holds
  // every one. `beyond` are the commits of the walk newer than the graph, each not in it: their
  // places follow the graph's, in their order, and their parents are places of either. The
  // walk meets them all before any of the graph's.
  static std::optional<CommitGraphWalk> start(std::shared_ptr<const CommitGraphFile> graph,
                                              std::span<const CommitIndexId> roots,
                                              NumberedCommits beyond = {});

  // The next commit of the walk, as its place in the graph; nothing at the end, or for good
  // once the graph is found to give a parent a level not below its child's (then `broken`).
  std::optional<std::uint32_t> next();
  bool broken() const { return broken_; }
  CommitIndexId id(std::uint32_t commit) const;

 private:
  struct Ready {
    GitCommitTime time;
    std::uint64_t order;
    std::uint32_t commit;
  };
  static bool ready_after(const Ready& a, const Ready& b);

  CommitGraphWalk(std::shared_ptr<const CommitGraphFile> graph, NumberedCommits beyond);
  bool is_beyond(std::uint32_t commit) const { return commit >= graph_->size(); }
  // Commits beyond the graph stand above every level of it.
  std::uint32_t level(std::uint32_t commit) const;
  GitCommitTime time(std::uint32_t commit) const;
  bool parents(std::uint32_t commit, std::vector<std::uint32_t>& out) const;
  // Whether the edge from `child` to `parent` keeps to the levels.
  bool rises(std::uint32_t child, std::uint32_t parent) const;
  // Meets every commit of the walk above `level`; false where the graph breaks its levels.
  bool meet_above(std::uint32_t level);
  bool meet(std::uint32_t commit);
  // Takes in the roots that may come before the newest ready commit.
  bool take_roots();
  void push_ready(std::uint32_t commit, std::uint64_t order);

  std::shared_ptr<const CommitGraphFile> graph_;
  NumberedCommits beyond_;
  // As git counts them: 0 outside the walk (or shown), else 1 + the children met not yet shown.
  std::unique_ptr<std::uint32_t[], void (*)(void*)> indegree_;
  // Whether a commit has a child in the walk: then it is no start of it.
  std::unique_ptr<std::uint8_t[], void (*)(void*)> has_child_;
  // Commits of the graph found, not yet met, by level: a heap with the highest on top.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> unmet_;
  // The distinct roots, newest first (the given order among equal times), and how many of them
  // are taken in.
  std::vector<std::uint32_t> roots_;
  std::size_t roots_taken_ = 0;
  std::vector<Ready> ready_;  // a heap of what may come next, the next on top
  std::uint64_t next_order_ = 0;
  std::vector<std::uint32_t> met_parents_;  // of the commit being met
  std::vector<std::uint32_t> parents_;      // of the commit being shown
  bool broken_ = false;
};

}  // namespace vellumark
