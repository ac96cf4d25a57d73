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
// put out of order. As git's own walk does, the walk goes on while what waits is as new as the
// last commit counted on one side, and then this many more (git takes 5).
constexpr int kClockSlop = 64;

}  // namespace

bool DivergenceCounter::older(std::uint32_t left, std::uint32_t right) const {
  if (commits_.level(left) != commits_.level(right))
    return commits_.level(left) < commits_.level(right);
  return commits_.time(left) < commits_.time(right);
}

Result<void> DivergenceCounter::reach(std::uint32_t node, std::uint8_t sides) {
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
  // Visited already: its parents were handed the sides it had then, and now get the new ones.
  if (passed_of(state) != 0) {
    handing_on_.emplace_back(node, static_cast<std::uint8_t>(after & ~passed_of(state)));
    return {};
  }
  VM_TRY(commits_.parse(node));
  state_[node] |= kQueued;
  if (after != kBoth) ++one_sided_;
  queue_.push_back(node);
  std::push_heap(queue_.begin(), queue_.end(),
                 [this](std::uint32_t left, std::uint32_t right) { return older(left, right); });
  return {};
}

Result<void> DivergenceCounter::mark(std::uint32_t node, std::uint8_t sides) {
  VM_TRY(reach(node, sides));
  // Down every visited commit at once, however far: a commit met late on one side may reach a
  // long history the other side walked first.
  while (!handing_on_.empty()) {
    const auto [visited, fresh] = handing_on_.back();
    handing_on_.pop_back();
    const std::uint8_t passed = passed_of(state_[visited]) | fresh;
    state_[visited] = static_cast<std::uint8_t>((state_[visited] & ~(kBoth << 2)) | (passed << 2));
    // By index: parsing a parent may move the parent lists.
    for (std::size_t i = 0; i < commits_.parents(visited).size(); ++i)
      VM_TRY(reach(commits_.parents(visited)[i], fresh));
  }
  return {};
}

Result<void> DivergenceCounter::walk(std::uint32_t branch, std::uint32_t upstream) {
  auto by_age = [this](std::uint32_t left, std::uint32_t right) { return older(left, right); };
  VM_TRY(mark(branch, kBranch));
  VM_TRY(mark(upstream, kUpstream));
  int slop = kClockSlop;
  // The time of the last commit taken while reached from one side only.
  std::uint64_t last_one_sided = std::numeric_limits<std::uint64_t>::max();
  while (!queue_.empty()) {
    if (one_sided_ == 0) {
      // Levels order every commit after all its descendants: nothing below can change.
      const std::uint32_t front = queue_.front();
      if (commits_.level(front) != CommitAncestryCache::kUnknownLevel) break;
      if (commits_.time(front) >= last_one_sided)
        slop = kClockSlop;
      else if (slop-- == 0)
        break;
    } else {
      slop = kClockSlop;
    }
    std::pop_heap(queue_.begin(), queue_.end(), by_age);
    const std::uint32_t node = queue_.back();
    queue_.pop_back();
    std::uint8_t state = state_[node] & ~kQueued;
    const std::uint8_t sides = sides_of(state);
    if (sides != kBoth) {
      --one_sided_;
      last_one_sided = commits_.time(node);
    }
    state_[node] = static_cast<std::uint8_t>(state | (sides << 2));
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
  handing_on_.clear();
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
