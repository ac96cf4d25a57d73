#pragma once

// Parents and ordering keys of the commits one reading touches, parsed once however many
// branches ask: from the commit-graph when the commit is in it, else from the object through
// libgit2.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <git2.h>

#include "errors/app_error.h"
#include "references/library/commit_graph_file.h"

namespace vellumark {

struct ObjectIdHash {
  std::size_t operator()(const git_oid& id) const;
};
struct ObjectIdEqual {
  bool operator()(const git_oid& left, const git_oid& right) const {
    return git_oid_equal(&left, &right) != 0;
  }
};

class CommitAncestryCache {
 public:
  // A commit outside the graph: newer than every commit in it, so above every level.
  static constexpr std::uint32_t kUnknownLevel = std::numeric_limits<std::uint32_t>::max();

  // The repository must outlive the cache; the graph is read from its objects folder.
  explicit CommitAncestryCache(git_repository* repository);

  // The node of the commit, made (not parsed) on first sight.
  std::uint32_t node(const git_oid& id);
  std::size_t size() const { return nodes_.size(); }
  // Reads the commit's parents and keys once; a missing or broken commit refuses, and so does
  // one whose date git and libgit2 read from different places of its committer line.
  Result<void> parse(std::uint32_t node);
  // Only after parse.
  std::span<const std::uint32_t> parents(std::uint32_t node) const;
  std::uint32_t level(std::uint32_t node) const { return nodes_[node].level; }
  // The commit time git orders by: unsigned (a date before 1970 comes newest), the graph's
  // where the commit is in it.
  std::uint64_t time(std::uint32_t node) const { return nodes_[node].time; }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  struct Node {
    git_oid id{};
    std::uint64_t time = 0;
    std::uint32_t level = kUnknownLevel;
    std::uint32_t graph_position = kNone;
    std::uint32_t parents_begin = 0;
    std::uint32_t parents_count = 0;
    bool parsed = false;
  };
  std::uint32_t node_at_position(std::uint32_t position);
  std::uint32_t add(const git_oid& id, std::uint32_t position);

  git_repository* repository_;
  std::optional<CommitGraphFile> graph_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> parent_nodes_;
  std::vector<std::uint32_t> by_position_;
  std::unordered_map<git_oid, std::uint32_t, ObjectIdHash, ObjectIdEqual> outside_graph_;
  std::vector<std::uint32_t> scratch_;
};

}  // namespace vellumark
