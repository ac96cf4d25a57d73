#include "history/commit_index/commit_graph_walk.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace vellumark {
namespace {

// Among the commits that may come next, git shows the newest first, and on a tie the first to
// become ready.
bool comes_after(GitCommitTime time, std::uint64_t order, GitCommitTime other_time,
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

CommitGraphWalk::CommitGraphWalk(std::shared_ptr<const CommitGraphFile> graph,
                                 NumberedCommits beyond)
    : graph_(std::move(graph)),
      beyond_(std::move(beyond)),
      indegree_(zeroed<std::uint32_t>(graph_->size() + beyond_.ids.size())),
      has_child_(zeroed<std::uint8_t>(graph_->size() + beyond_.ids.size())) {}

std::optional<CommitGraphWalk> CommitGraphWalk::start(std::shared_ptr<const CommitGraphFile> graph,
                                                      std::span<const CommitIndexId> roots,
                                                      NumberedCommits beyond) {
  const std::uint64_t total = std::uint64_t{graph->size()} + beyond.ids.size();
  if (total >= std::numeric_limits<std::uint32_t>::max() ||
      beyond.times.size() != beyond.ids.size() ||
      beyond.parent_start.size() != beyond.ids.size() + 1 ||
      beyond.parent_start.back() != beyond.parents.size() ||
      !std::ranges::is_sorted(beyond.parent_start) ||
      std::ranges::any_of(beyond.parents, [&](std::uint32_t parent) { return parent >= total; }))
    return std::nullopt;
  std::vector<std::uint32_t> beyond_by_id(beyond.ids.size());
  std::iota(beyond_by_id.begin(), beyond_by_id.end(), 0U);
  std::ranges::sort(beyond_by_id, [&](std::uint32_t a, std::uint32_t b) {
    return commit_index_id_before(beyond.ids[a], beyond.ids[b]);
  });
  auto find = [&](const CommitIndexId& root) -> std::optional<std::uint32_t> {
    if (std::optional<std::uint32_t> place = graph->find(commit_index_oid(root))) {
      // A level of 0 is one git did not compute.
      if (graph->level(*place) == 0) return std::nullopt;
      return place;
    }
    auto found = std::ranges::lower_bound(beyond_by_id, root, commit_index_id_before,
                                          [&](std::uint32_t at) { return beyond.ids[at]; });
    if (found == beyond_by_id.end() || beyond.ids[*found] != root) return std::nullopt;
    return graph->size() + *found;
  };
  std::vector<std::uint32_t> places;
  places.reserve(roots.size());
  for (const CommitIndexId& root : roots) {
    std::optional<std::uint32_t> place = find(root);
    if (!place) return std::nullopt;
    places.push_back(*place);
  }
  CommitGraphWalk walk(std::move(graph), std::move(beyond));
  if (!walk.indegree_ || !walk.has_child_) return std::nullopt;
  for (std::uint32_t place : places) {
    if (walk.indegree_[place] != 0) continue;
    walk.indegree_[place] = 1;
    walk.roots_.push_back(place);
    if (walk.is_beyond(place)) continue;
    walk.unmet_.emplace_back(walk.level(place), place);
    std::push_heap(walk.unmet_.begin(), walk.unmet_.end());
  }
  for (std::uint32_t commit = walk.graph_->size(); commit < total; ++commit) {
    if (walk.indegree_[commit] == 0) walk.indegree_[commit] = 1;
    if (!walk.meet(commit)) return std::nullopt;
  }
  // git sorts its starting commits newest first, keeping the given order among equal times.
  std::stable_sort(walk.roots_.begin(), walk.roots_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return walk.time(a) > walk.time(b); });
  // The roots that start the walk become ready before any other commit.
  walk.next_order_ = walk.roots_.size();
  return walk;
}

CommitIndexId CommitGraphWalk::id(std::uint32_t commit) const {
  if (is_beyond(commit)) return beyond_.ids[commit - graph_->size()];
  return commit_index_id_of(graph_->id(commit));
}

std::uint32_t CommitGraphWalk::level(std::uint32_t commit) const {
  return is_beyond(commit) ? std::numeric_limits<std::uint32_t>::max() : graph_->level(commit);
}

GitCommitTime CommitGraphWalk::time(std::uint32_t commit) const {
  return is_beyond(commit) ? beyond_.times[commit - graph_->size()] : graph_->commit_time(commit);
}

bool CommitGraphWalk::parents(std::uint32_t commit, std::vector<std::uint32_t>& out) const {
  if (!is_beyond(commit)) return graph_->parents(commit, out);
  const std::uint32_t at = commit - graph_->size();
  out.assign(beyond_.parents.begin() + beyond_.parent_start[at],
             beyond_.parents.begin() + beyond_.parent_start[at + 1]);
  return true;
}

bool CommitGraphWalk::rises(std::uint32_t child, std::uint32_t parent) const {
  // The graph names no parent outside it; commits beyond it are all met at the start.
  if (is_beyond(parent)) return is_beyond(child);
  const std::uint32_t parent_level = graph_->level(parent);
  return parent_level != 0 && parent_level < level(child);
}

bool CommitGraphWalk::meet(std::uint32_t commit) {
  if (!parents(commit, met_parents_)) return false;
  for (std::uint32_t parent : met_parents_) {
    if (!rises(commit, parent)) return false;
    if (indegree_[parent] == 0) {
      indegree_[parent] = 1;
      if (!is_beyond(parent)) {
        unmet_.emplace_back(graph_->level(parent), parent);
        std::push_heap(unmet_.begin(), unmet_.end());
      }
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
  ready_.push_back({time(commit), order, commit});
  std::push_heap(ready_.begin(), ready_.end(), ready_after);
}

bool CommitGraphWalk::take_roots() {
  while (roots_taken_ < roots_.size()) {
    const std::uint32_t root = roots_[roots_taken_];
    const std::uint64_t order = roots_taken_;
    // A root that would come after the next ready commit waits: nothing met to take it in
    // changes what comes before it.
    if (!ready_.empty() &&
        comes_after(time(root), order, ready_.front().time, ready_.front().order))
      break;
    ++roots_taken_;
    // Its children, if the walk has any, are all met once every commit above it is.
    if (!meet_above(level(root))) return false;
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
  if (!parents(commit, parents_)) {
    broken_ = true;
    return std::nullopt;
  }
  for (std::uint32_t parent : parents_) {
    // Every child of the parent is met once every commit above it is: then its count is whole.
    if (!rises(commit, parent) || !meet_above(level(parent))) {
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
