#pragma once

// Ahead and behind of a branch against its upstream, counted within their divergence: one walk
// from both tips at once, newest first, that stops where everything left to visit is reached
// from both sides. The commits parsed are kept for every later pair of the same reading.

#include <cstdint>
#include <utility>
#include <vector>

#include <git2.h>

#include "errors/app_error.h"
#include "references/library/commit_ancestry_cache.h"

namespace vellumark {

class DivergenceCounter {
 public:
  explicit DivergenceCounter(git_repository* repository) : commits_(repository) {}

  // (ahead, behind): the first-parent commits from the branch's tip the upstream does not
  // reach (rev-list --first-parent --count upstream..branch), and every commit the upstream
  // reaches that the branch does not (rev-list --count branch..upstream).
  Result<std::pair<std::uint32_t, std::uint32_t>> count(const git_oid& branch,
                                                        const git_oid& upstream);

 private:
  // Marks every commit either tip reaches down to where the two sides meet.
  Result<void> walk(std::uint32_t branch, std::uint32_t upstream);
  // Gives `node` the sides; a visited commit hands what it gains on to its parents at once,
  // and they to theirs, as git marks the ancestors of an uninteresting commit.
  Result<void> mark(std::uint32_t node, std::uint8_t sides);
  Result<void> reach(std::uint32_t node, std::uint8_t sides);
  // Newest first: the higher level, then the later commit time.
  bool older(std::uint32_t left, std::uint32_t right) const;
  void forget();

  CommitAncestryCache commits_;
  // Per node of the current pair: the sides reaching it (bits 0 and 1), the sides already
  // passed on to its parents (bits 2 and 3), and whether it waits in the queue (bit 4).
  std::vector<std::uint8_t> state_;
  std::vector<std::uint32_t> touched_;
  std::vector<std::uint32_t> queue_;
  // Visited commits whose parents still wait for sides they gained.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> handing_on_;
  // Queued nodes not yet reached from both sides.
  std::size_t one_sided_ = 0;
};

}  // namespace vellumark
