#pragma once

// The local branches that follow an upstream: recorded before a fetch and, after it, moved
// forward when they simply fell behind. A branch is never merged, never moved backwards, never
// moved under local changes and never moved under another worktree that has it checked out.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "remote_actions/reference_targets.h"
#include "remote_actions/upstream_cache.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct TrackingBranchState {
  std::string upstream;         // full reference name
  std::string local_target;     // object id before the fetch
  std::string upstream_target;  // object id before the fetch
  bool operator==(const TrackingBranchState&) const = default;
};
// By short branch name.
using TrackingBranchStates = std::map<std::string, TrackingBranchState>;

// Reads "{full branch name}\t{upstream}" lines.
BranchUpstreams parse_branch_upstreams(std::string_view output);
Result<BranchUpstreams> list_branch_upstreams(const std::filesystem::path& repository);

// The reference map (full name to id) joined with the upstream pairs.
TrackingBranchStates tracking_branch_states(std::string_view reference_output,
                                            const BranchUpstreams& upstreams);
TrackingBranchStates tracking_branch_states(const ReferenceTargets& targets,
                                            const BranchUpstreams& upstreams);
// The upstreams are read through the repository's entry of the caches.
Result<TrackingBranchStates> snapshot_tracking_branches(RepositoryCache& cache,
                                                        const std::filesystem::path& repository);

// After a successful fetch: moves each branch that was level with its upstream (or that still
// stands where its upstream stood before an earlier fetch) and has not moved since `before`
// was taken; the repository's own checkout by a fast-forward merge when its tree is clean,
// other branches through one update-ref session with a compare-and-swap each (a branch that
// moved meanwhile stays, the others still move), never a branch checked out in another
// worktree. The git runs
// are tracked with the fetch's automatic flag. Answers the moved branches in upstream order.
Result<std::vector<std::string>> fast_forward_tracking_branches(RepositoryCache& cache,
                                                                const RepositorySnapshot& snapshot,
                                                                bool automatic,
                                                                const TrackingBranchStates& before);

}  // namespace vellumark
