#include "references/library/divergence_counter.h"

#include <algorithm>
#include <limits>

#include "errors/try.h"
#include "libgit2/refusal.h"

namespace vellumark {
namespace {

constexpr std::uint8_t kBranch = 1;
constexpr std::uint8_t kUpstream = 2;
constexpr std::uint8_t kBoth = kBranch | kUpstream;
constexpr std::uint8_t kQueued = 16;

std::uint8_t sides_of(std::uint8_t state) { return state & kBoth; }
std::uint8_t passed_of(std::uint8_t state) { return (state >> 2) & kBoth; }

// Commits outside the commit-graph are ordered by commit time alone, which a skewed clock can
// put out of order; after the sides meet, this many more are visited in case a late one still
// reaches a commit counted on one side only.
constexpr int kClockSlop = 64;

}  // namespace

bool DivergenceCounter::older(std::uint32_t left, std::uint32_t right) const {
  if (commits_.level(left) != commits_.level(right))
    return commits_.level(left) < commits_.level(right);
  return commits_.time(left) < commits_.time(right);
}

Result<void> DivergenceCounter::mark(std::uint32_t node, std::uint8_t sides) {
  if (state_.size() <= node) state_.resize(std::max<std::size_t>(node + 1, state_.size() * 2));
  const std::uint8_t state = state_[node];
  if (state == 0) touched_.push_back(node);
  const std::uint8_t before = sides_of(state);
  const std::uint8_t after = before | sides;
  if (after == before) return {};
  state_[node] = static_cast<std::uint8_t>((state & ~kBoth) | after);
  if ((state & kQueued) != 0) {
    if (after == kBoth) --one_sided_;
    return {};
  }
  // Visited again when it gains a side after its parents were given the others.
  VM_TRY(commits_.parse(node));
  state_[node] |= kQueued;
  if (after != kBoth) ++one_sided_;
  queue_.push_back(node);
  std::push_heap(queue_.begin(), queue_.end(),
                 [this](std::uint32_t left, std::uint32_t right) { return older(left, right); });
  return {};
}

Result<void> DivergenceCounter::walk(std::uint32_t branch, std::uint32_t upstream) {
  auto by_age = [this](std::uint32_t left, std::uint32_t right) { return older(left, right); };
  VM_TRY(mark(branch, kBranch));
  VM_TRY(mark(upstream, kUpstream));
  int slop = kClockSlop;
  while (!queue_.empty()) {
    if (one_sided_ == 0) {
      // Levels order every commit after all its descendants: nothing below can change.
      if (commits_.level(queue_.front()) != CommitAncestryCache::kUnknownLevel) break;
      if (slop-- == 0) break;
    } else {
      slop = kClockSlop;
    }
    std::pop_heap(queue_.begin(), queue_.end(), by_age);
    const std::uint32_t node = queue_.back();
    queue_.pop_back();
    std::uint8_t state = state_[node] & ~kQueued;
    const std::uint8_t sides = sides_of(state);
    if (sides != kBoth) --one_sided_;
    const std::uint8_t fresh = sides & ~passed_of(state);
    state_[node] = static_cast<std::uint8_t>(state | (fresh << 2));
    if (fresh == 0) continue;
    // By index: parsing a parent may move the parent lists.
    for (std::size_t i = 0; i < commits_.parents(node).size(); ++i)
      VM_TRY(mark(commits_.parents(node)[i], sides));
  }
  return {};
}

void DivergenceCounter::forget() {
  for (std::uint32_t node : touched_) state_[node] = 0;
  touched_.clear();
  queue_.clear();
  one_sided_ = 0;
}

Result<std::pair<std::uint32_t, std::uint32_t>> DivergenceCounter::count(const git_oid& branch,
                                                                         const git_oid& upstream) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t tip = commits_.node(branch);
  Result<void> walked = walk(tip, commits_.node(upstream));
  if (!walked) {
    forget();
    return std::unexpected(walked.error());
  }
  // Every commit reached from one side only was visited, so its parents carry its sides.
  std::uint64_t behind = 0;
  for (std::uint32_t node : touched_) behind += sides_of(state_[node]) == kUpstream ? 1 : 0;
  std::uint64_t ahead = 0;
  for (std::uint32_t node = tip; (sides_of(state_[node]) & kUpstream) == 0;) {
    ++ahead;
    std::span<const std::uint32_t> parents = commits_.parents(node);
    if (parents.empty()) break;
    node = parents.front();
  }
  forget();
  if (ahead > kLimit) return libgit2::refuse("Ahead count overflow");
  if (behind > kLimit) return libgit2::refuse("Behind count overflow");
  return std::pair{static_cast<std::uint32_t>(ahead), static_cast<std::uint32_t>(behind)};
}

}  // namespace vellumark
