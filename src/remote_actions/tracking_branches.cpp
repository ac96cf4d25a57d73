#include "remote_actions/tracking_branches.h"

#include <optional>
#include <variant>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_merge.h"
#include "remote_actions/fast_forward_reads.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/ref_move_session.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_action_steps.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using remote_actions::kBranchPrefix;

std::optional<std::string> checked_out_branch(const RepositorySnapshot& snapshot) {
  const auto* branch = std::get_if<BranchHead>(&snapshot.head);
  if (branch == nullptr || !branch->commit) return std::nullopt;
  return branch->name;
}

Result<bool> working_tree_is_clean(const RepositorySnapshot& snapshot) {
  if (snapshot.repository_state != RepositoryState::Clean) return false;
  std::vector<std::string> dirty = VM_TRY(list_sync_dirty_paths(snapshot.path));
  return dirty.empty();
}

// The upstreams of the listed branches, read by git once while the configuration stays.
Result<BranchUpstreams> branch_upstreams(RepositoryCache& cache,
                                         const std::filesystem::path& repository,
                                         const ReferenceTargets& targets) {
  return kept_branch_upstreams(cache, repository, targets,
                               [&] { return list_branch_upstreams(repository); });
}

// Whether the branch may follow its upstream from `current` to `target`.
Result<bool> may_fast_forward(FastForwardReads& reads, const std::string& branch,
                              const TrackingBranchState& state, const std::string& current,
                              const std::string& target) {
  if (current != state.local_target || current == target) return false;
  if (!VM_TRY(reads.is_ancestor(current, target))) return false;
  // A branch whose previous position descends from its tip was moved back by its user (a
  // reset, an undo): following the upstream again would redo what they undid.
  auto previous = VM_TRY(reads.previous(std::string(kBranchPrefix) + branch));
  if (previous && *previous != current && VM_TRY(reads.is_ancestor(current, *previous))) {
    return false;
  }
  if (state.local_target == state.upstream_target) {
    return state.upstream_target != target &&
           VM_TRY(reads.is_ancestor(state.upstream_target, target));
  }
  if (state.upstream_target != target) return false;
  // Left behind by an earlier fetch: the branch still stands where the upstream stood before.
  auto upstream_before = VM_TRY(reads.previous(state.upstream));
  return upstream_before == current;
}

}  // namespace

BranchUpstreams parse_branch_upstreams(std::string_view output) {
  BranchUpstreams pairs;
  for_each_output_line(output, [&](std::string_view line) {
    auto sides = split_at_tab(line);
    if (!sides || !sides->first.starts_with(kBranchPrefix) || sides->second.empty()) return;
    std::string_view branch = sides->first.substr(kBranchPrefix.size());
    if (!branch.empty()) pairs.emplace_back(branch, sides->second);
  });
  return pairs;
}

Result<BranchUpstreams> list_branch_upstreams(const std::filesystem::path& repository) {
  // Full names, cut here: git's short name of a branch that shares its name with a tag is
  // "heads/{name}", which names no branch.
  GitOutput output = VM_TRY(
      run_git_checked(for_each_ref_run(repository, {{"refname", "upstream"}}, {"refs/heads"})));
  return parse_branch_upstreams(text::to_utf8_lossy(output.stdout_bytes));
}

TrackingBranchStates tracking_branch_states(std::string_view reference_output,
                                            const BranchUpstreams& upstreams) {
  return tracking_branch_states(parse_reference_targets(reference_output), upstreams);
}

TrackingBranchStates tracking_branch_states(const ReferenceTargets& targets,
                                            const BranchUpstreams& upstreams) {
  TrackingBranchStates states;
  for (const auto& [branch, upstream] : upstreams) {
    auto local = targets.find("refs/heads/" + branch);
    auto remote = targets.find(upstream);
    if (local == targets.end() || remote == targets.end()) continue;
    states[branch] = TrackingBranchState{upstream, local->second, remote->second};
  }
  return states;
}

Result<TrackingBranchStates> snapshot_tracking_branches(RepositoryCache& cache,
                                                        const std::filesystem::path& repository) {
  ReferenceTargets targets = VM_TRY(read_reference_targets(repository));
  BranchUpstreams upstreams = VM_TRY(branch_upstreams(cache, repository, targets));
  return tracking_branch_states(targets, upstreams);
}

Result<std::vector<std::string>> fast_forward_tracking_branches(
    RepositoryCache& cache, const RepositorySnapshot& snapshot, bool automatic,
    const TrackingBranchStates& before) {
  const std::filesystem::path repository = snapshot.path;
  std::optional<std::string> checked_out = checked_out_branch(snapshot);
  FastForwardReads reads(repository);
  VM_TRY(reads.read_targets());
  BranchUpstreams upstreams = VM_TRY(branch_upstreams(cache, repository, reads.targets()));
  // The branches that may move, with their targets; only they need more reads.
  struct Candidate {
    const std::string* branch;
    const std::string* upstream;
    const TrackingBranchState* state;
    std::string current;
    std::string target;
  };
  std::vector<Candidate> candidates;
  for (const auto& [branch, upstream] : upstreams) {
    auto state = before.find(branch);
    // A reconfigured upstream is not the one the branch was level with.
    if (state == before.end() || state->second.upstream != upstream) continue;
    auto target = VM_TRY(reads.target(upstream));
    if (!target) continue;
    auto current = VM_TRY(reads.target("refs/heads/" + branch));
    if (!current) continue;
    if (*current != state->second.local_target || *current == *target) continue;
    candidates.push_back({&branch, &upstream, &state->second, *current, *target});
  }

  std::vector<std::string> asked;
  for (const Candidate& candidate : candidates) {
    asked.push_back(std::string(kBranchPrefix) + *candidate.branch);
    if (candidate.state->local_target != candidate.state->upstream_target) {
      asked.push_back(*candidate.upstream);
    }
  }
  if (candidates.empty()) return std::vector<std::string>();
  // Every candidate asks first whether its branch can follow at all.
  std::vector<std::pair<std::string, std::string>> ancestry;
  ancestry.reserve(candidates.size());
  for (const Candidate& candidate : candidates)
    ancestry.emplace_back(candidate.current, candidate.target);
  VM_TRY(reads.read_ancestry(ancestry));
  VM_TRY(reads.read_previous(asked));
  std::set<std::string> worktree_branches = VM_TRY(reads.worktree_branches());
  // Asked only when the checkout may move: a status run costs as much as the tree is large.
  std::optional<bool> clean;

  // Branches moved by reference wait in `pending` until the checkout's merge or the end, so
  // the moves keep the order of the upstreams.
  std::vector<std::string> moved;
  std::vector<RefUpdate> pending;
  std::vector<const std::string*> pending_branches;
  auto apply_pending = [&]() -> Result<void> {
    std::vector<bool> made = VM_TRY(apply_ref_moves(repository, pending, automatic));
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (made[i]) moved.push_back(*pending_branches[i]);
    }
    pending.clear();
    pending_branches.clear();
    return {};
  };
  for (const Candidate& candidate : candidates) {
    const std::string& branch = *candidate.branch;
    const std::string& upstream = *candidate.upstream;
    if (!VM_TRY(may_fast_forward(reads, branch, *candidate.state, candidate.current,
                                 candidate.target))) {
      continue;
    }
    if (branch == checked_out) {
      if (!clean) clean = VM_TRY(working_tree_is_clean(snapshot));
      if (!*clean) continue;
      VM_TRY(apply_pending());
      VM_TRY(run_tracked_git_operation(
          repository, merge_fast_forward_to_upstream_arguments(upstream), automatic));
      moved.push_back(branch);
    } else {
      if (worktree_branches.contains(branch)) continue;
      // With the old value, so git refuses when the branch moved after it was read.
      pending.push_back({std::string(kBranchPrefix) + branch, candidate.target, candidate.current});
      pending_branches.push_back(&branch);
    }
  }
  VM_TRY(apply_pending());
  return moved;
}

}  // namespace vellumark
