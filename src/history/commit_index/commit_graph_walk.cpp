#include "history/commit_index/commit_graph_walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vellumark {
namespace {

// Among the commits that may come next, git shows the newest first, and on a tie the first to
// become ready.
bool comes_after(std::int64_t time, std::uint64_t order, std::int64_t other_time,
                 std::uint64_t other_order) {
  return time != other_time ? time < other_time : order > other_order;
}

// Zeroed memory for a flag or count per commit of the graph: the pages of a long history's
// arrays that a short walk never touches are never written.
template <typename T>
std::unique_ptr<T[], void (*)(void*)> zeroed(std::size_t count) {
  return {static_cast<T*>(std::calloc(std::max<std::size_t>(count, 1), sizeof(T))), std::free};
}

}  // namespace

CommitGraphWalk::CommitGraphWalk(std::shared_ptr<const CommitGraphFile> graph)
    : graph_(std::move(graph)),
      indegree_(zeroed<std::uint32_t>(graph_->size())),
      has_child_(zeroed<std::uint8_t>(graph_->size())) {}

std::optional<CommitGraphWalk> CommitGraphWalk::start(std::shared_ptr<const CommitGraphFile> graph,
                                                      std::span<const CommitIndexId> roots) {
  std::vector<std::uint32_t> places;
  places.reserve(roots.size());
  for (const CommitIndexId& root : roots) {
    git_oid id{};
    std::memcpy(id.id, root.data(), root.size());
    std::optional<std::uint32_t> place = graph->find(id);
    // A level of 0 is one git did not compute.
    if (!place || graph->level(*place) == 0) return std::nullopt;
    places.push_back(*place);
  }
  CommitGraphWalk walk(std::move(graph));
  if (!walk.indegree_ || !walk.has_child_) return std::nullopt;
  for (std::uint32_t place : places) {
    if (walk.indegree_[place] != 0) continue;
    walk.indegree_[place] = 1;
    walk.roots_.push_back(place);
    walk.unmet_.emplace_back(walk.graph_->level(place), place);
    std::push_heap(walk.unmet_.begin(), walk.unmet_.end());
  }
  // git sorts its starting commits newest first, keeping the given order among equal times.
  std::stable_sort(walk.roots_.begin(), walk.roots_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return walk.graph_->commit_time(a) > walk.graph_->commit_time(b);
  });
  // The roots that start the walk become ready before any other commit.
  walk.next_order_ = walk.roots_.size();
  return walk;
}

CommitIndexId CommitGraphWalk::id(std::uint32_t commit) const {
  const git_oid oid = graph_->id(commit);
  CommitIndexId id{};
  std::memcpy(id.data(), oid.id, id.size());
  return id;
}

bool CommitGraphWalk::meet(std::uint32_t commit) {
  if (!graph_->parents(commit, met_parents_)) return false;
  const std::uint32_t level = graph_->level(commit);
  for (std::uint32_t parent : met_parents_) {
    const std::uint32_t parent_level = graph_->level(parent);
    if (parent_level == 0 || parent_level >= level) return false;
    if (indegree_[parent] == 0) {
      indegree_[parent] = 1;
      unmet_.emplace_back(parent_level, parent);
      std::push_heap(unmet_.begin(), unmet_.end());
    }
    ++indegree_[parent];
    has_child_[parent] = 1;
  }
  return true;
}

bool CommitGraphWalk::meet_above(std::uint32_t level) {
  while (!unmet_.empty() && unmet_.front().first > level) {
    std::pop_heap(unmet_.begin(), unmet_.end());
    const std::uint32_t commit = unmet_.back().second;
    unmet_.pop_back();
    if (!meet(commit)) return false;
  }
  return true;
}

bool CommitGraphWalk::ready_after(const Ready& a, const Ready& b) {
  return comes_after(a.time, a.order, b.time, b.order);
}

void CommitGraphWalk::push_ready(std::uint32_t commit, std::uint64_t order) {
  ready_.push_back({graph_->commit_time(commit), order, commit});
  std::push_heap(ready_.begin(), ready_.end(), ready_after);
}

bool CommitGraphWalk::take_roots() {
  while (roots_taken_ < roots_.size()) {
    const std::uint32_t root = roots_[roots_taken_];
    const std::uint64_t order = roots_taken_;
    // A root that would come after the next ready commit waits: nothing met to take it in
    // changes what comes before it.
    if (!ready_.empty() &&
        comes_after(graph_->commit_time(root), order, ready_.front().time, ready_.front().order))
      break;
    ++roots_taken_;
    // Its children, if the walk has any, are all met once every commit above it is.
    if (!meet_above(graph_->level(root))) return false;
    if (has_child_[root] == 0) push_ready(root, order);
  }
  return true;
}

std::optional<std::uint32_t> CommitGraphWalk::next() {
  if (broken_) return std::nullopt;
  if (!take_roots()) {
    broken_ = true;
    return std::nullopt;
  }
  if (ready_.empty()) return std::nullopt;
  std::pop_heap(ready_.begin(), ready_.end(), ready_after);
  const std::uint32_t commit = ready_.back().commit;
  ready_.pop_back();
  if (!graph_->parents(commit, parents_)) {
    broken_ = true;
    return std::nullopt;
  }
  const std::uint32_t level = graph_->level(commit);
  for (std::uint32_t parent : parents_) {
    const std::uint32_t parent_level = graph_->level(parent);
    // Every child of the parent is met once every commit above it is: then its count is whole.
    if (parent_level == 0 || parent_level >= level || !meet_above(parent_level)) {
      broken_ = true;
      return std::nullopt;
    }
    if (indegree_[parent] == 0) continue;
    if (--indegree_[parent] == 1) push_ready(parent, next_order_++);
  }
  indegree_[commit] = 0;
  return commit;
}

}  // namespace vellumark
