#pragma once

// The commits of a repository as the history walk needs them, and nothing else: ids, parents
// and commit times. A commit's parents and time never change, so what was once read from git
// holds for good; the index holds every ancestor of every commit it holds, so a walk from
// commits it holds never has to ask git. It walks in git's date order in process, with a
// few bytes a commit, where git's own walk holds every commit object it meets.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <git2.h>

namespace vellumark {

// A SHA-1 id's bytes, as libgit2's git_oid holds them.
using CommitIndexId = std::array<std::uint8_t, 20>;

// Byte order of ids, as `<` gives it, at a fraction of its cost: ids are hashes, so the first
// eight bytes, read as one big-endian number, nearly always decide.
inline bool commit_index_id_before(const CommitIndexId& a, const CommitIndexId& b) {
  std::uint64_t head_a = 0;
  std::uint64_t head_b = 0;
  std::memcpy(&head_a, a.data(), sizeof head_a);
  std::memcpy(&head_b, b.data(), sizeof head_b);
  if (head_a != head_b) return __builtin_bswap64(head_a) < __builtin_bswap64(head_b);
  return std::memcmp(a.data() + sizeof head_a, b.data() + sizeof head_b, a.size() - sizeof head_a) <
         0;
}

// A commit time as git's walk reads and orders it: unsigned, so that a date before 1970 (which
// git reads with its sign wrapped) comes newest, and one past 64 bits is the largest there is.
// Where git reads a commit from its commit-graph, the time is the graph's, which keeps the low
// 34 bits of it.
using GitCommitTime = std::uint64_t;

// The same id as libgit2 holds it, and back.
git_oid commit_index_oid(const CommitIndexId& id);
CommitIndexId commit_index_id_of(const git_oid& oid);

// The 40 hex digits of a SHA-1 id (either case), or nothing.
std::optional<CommitIndexId> parse_commit_index_id(std::string_view hex);
std::string commit_index_id_text(const CommitIndexId& id);

// Commits as git's walk printed them ("--timestamp --parents"), in flat lists so that a whole
// history costs a few dozen bytes a commit: each one's id and commit time, and its parents in
// order, `parent_start[i]` to `parent_start[i + 1]` in `parents`.
struct IndexedCommits {
  std::vector<CommitIndexId> ids;
  std::vector<GitCommitTime> times;
  std::vector<std::uint32_t> parent_start{0};
  std::vector<CommitIndexId> parents;

  void add(const CommitIndexId& id, GitCommitTime time, std::span<const CommitIndexId> its_parents);
};

// One line of "rev-list --timestamp --parents" (the time, the id, the parents) added to
// `commits`; false for a line that is not one.
bool add_walk_line(std::string_view line, IndexedCommits& commits);

// Commits whose parents are given by their places in the same lists, as a commit-graph holds
// them: `parents` are places in `ids`.
struct NumberedCommits {
  std::vector<CommitIndexId> ids;
  std::vector<GitCommitTime> times;
  std::vector<std::uint32_t> parent_start{0};
  std::vector<std::uint32_t> parents;
};

class CommitIndex {
 public:
  // The index of exactly these commits, numbered anew; nothing unless they are a whole
  // history: each id once, every parent among them, no commit its own ancestor.
  static std::optional<CommitIndex> of_numbered(NumberedCommits&& commits);

  std::size_t size() const { return ids_.size(); }
  std::optional<std::uint32_t> find(const CommitIndexId& id) const;
  const CommitIndexId& id(std::uint32_t commit) const { return ids_[commit]; }
  std::span<const std::uint32_t> parents(std::uint32_t commit) const {
    return std::span(parents_).subspan(parent_start_[commit],
                                       parent_start_[commit + 1] - parent_start_[commit]);
  }
  // The commits that no commit of the index names as a parent.
  std::vector<std::uint32_t> heads() const;

  // Adds commits that are not held yet. Each parent must be held or among `added`; otherwise
  // nothing is added and the answer is false (the index would lose its closure).
  bool add(const IndexedCommits& added);

  // Hands on the commits reachable from `roots` in the order of git's "--date-order" walk of
  // the same roots given in the same order: no parent before all its children, and among the
  // commits that may come next the newest first (the first to become ready on a tie).
  // `visit` answers false to stop the walk.
  void walk_date_order(std::span<const std::uint32_t> roots,
                       const std::function<bool(std::uint32_t commit)>& visit) const;

  // What the commit-graph git read was when the index's times were read (see
  // `commit_graph_stamp`): git orders the commits it reads from a graph by the graph's cut
  // times, the others by their whole ones. All zeros for none.
  using GraphStamp = std::array<std::uint8_t, 32>;
  const GraphStamp& graph_stamp() const { return graph_stamp_; }
  void set_graph_stamp(const GraphStamp& stamp) { graph_stamp_ = stamp; }

  // The whole index as its file holds it, and back; nothing for bytes that are not a whole,
  // consistent index.
  std::string serialize() const;
  // The same bytes handed to `put` array by array: the file of a long history is tens of
  // megabytes, not to be held twice.
  void serialize_to(const std::function<void(std::string_view piece)>& put) const;
  static std::optional<CommitIndex> read(std::istream& in);

 private:
  std::vector<CommitIndexId> ids_;
  std::vector<GitCommitTime> times_;
  std::vector<std::uint32_t> parent_start_{0};
  std::vector<std::uint32_t> parents_;
  std::vector<std::uint32_t> by_id_;  // every commit, ordered by id
  GraphStamp graph_stamp_{};
};

}  // namespace vellumark
