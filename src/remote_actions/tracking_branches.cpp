#include "remote_actions/tracking_branches.h"

#include <optional>
#include <variant>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_worktree.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_steps.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kBranchPrefix = "refs/heads/";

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

// What the decisions of one fast-forward pass ask of git, read in as few runs as possible: the
// targets of every branch at once, and each reflog position and ancestry question once.
class FastForwardReads {
 public:
  explicit FastForwardReads(std::filesystem::path repository)
      : repository_(std::move(repository)) {}

  Result<void> read_targets() {
    GitOutput listed = VM_TRY(run_git_checked(for_each_ref_run(
        repository_, "--format=%(refname)%09%(objectname)", {"refs/heads", "refs/remotes"})));
    for_each_output_line(text::to_utf8_lossy(listed.stdout_bytes), [&](std::string_view line) {
      if (auto sides = split_at_tab(line)) targets_[std::string(sides->first)] = sides->second;
    });
    return {};
  }

  // A reference's target; one not listed (an upstream outside refs/heads and refs/remotes) is
  // resolved by itself.
  Result<std::optional<std::string>> target(const std::string& reference) {
    if (auto found = targets_.find(reference); found != targets_.end()) return found->second;
    return resolve_optional_revision(repository_, reference);
  }

  // A reflog position; each is asked once.
  Result<std::optional<std::string>> previous(const std::string& revision) {
    if (auto found = previous_.find(revision); found != previous_.end()) return found->second;
    auto resolved = VM_TRY(resolve_optional_revision(repository_, revision));
    previous_[revision] = resolved;
    return resolved;
  }

  Result<bool> is_ancestor(const std::string& ancestor, const std::string& descendant) {
    auto key = std::pair(ancestor, descendant);
    if (auto found = ancestry_.find(key); found != ancestry_.end()) return found->second;
    bool answer = VM_TRY(merge_base_is_ancestor(repository_, ancestor, descendant));
    ancestry_[key] = answer;
    return answer;
  }

 private:
  std::filesystem::path repository_;
  std::map<std::string, std::string, std::less<>> targets_;
  std::map<std::string, std::optional<std::string>> previous_;
  std::map<std::pair<std::string, std::string>, bool> ancestry_;
};

// Whether the branch may follow its upstream from `current` to `target`.
Result<bool> may_fast_forward(FastForwardReads& reads, const std::string& branch,
                              const TrackingBranchState& state, const std::string& current,
                              const std::string& target) {
  if (current != state.local_target || current == target) return false;
  if (!VM_TRY(reads.is_ancestor(current, target))) return false;
  // A branch whose previous position descends from its tip was moved back by its user (a
  // reset, an undo): following the upstream again would redo what they undid.
  auto previous = VM_TRY(reads.previous("refs/heads/" + branch + "@{1}"));
  if (previous && *previous != current && VM_TRY(reads.is_ancestor(current, *previous))) {
    return false;
  }
  if (state.local_target == state.upstream_target) {
    return state.upstream_target != target &&
           VM_TRY(reads.is_ancestor(state.upstream_target, target));
  }
  if (state.upstream_target != target) return false;
  // Left behind by an earlier fetch: the branch still stands where the upstream stood before.
  auto upstream_before = VM_TRY(reads.previous(state.upstream + "@{1}"));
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
  GitOutput output = VM_TRY(run_git_checked(
      for_each_ref_run(repository, "--format=%(refname)%09%(upstream)", {"refs/heads"})));
  return parse_branch_upstreams(text::to_utf8_lossy(output.stdout_bytes));
}

TrackingBranchStates tracking_branch_states(std::string_view reference_output,
                                            const BranchUpstreams& upstreams) {
  std::map<std::string, std::string, std::less<>> targets;
  for_each_output_line(reference_output, [&](std::string_view line) {
    if (auto sides = split_at_tab(line)) targets[std::string(sides->first)] = sides->second;
  });
  TrackingBranchStates states;
  for (const auto& [branch, upstream] : upstreams) {
    auto local = targets.find("refs/heads/" + branch);
    auto remote = targets.find(upstream);
    if (local == targets.end() || remote == targets.end()) continue;
    states[branch] = TrackingBranchState{upstream, local->second, remote->second};
  }
  return states;
}

Result<TrackingBranchStates> snapshot_tracking_branches(const std::filesystem::path& repository) {
  GitOutput listed = VM_TRY(run_git_checked(for_each_ref_run(
      repository, "--format=%(refname)%09%(objectname)", {"refs/heads", "refs/remotes"})));
  std::string references = text::to_utf8_lossy(listed.stdout_bytes);
  BranchUpstreams upstreams = VM_TRY(list_branch_upstreams(repository));
  return tracking_branch_states(references, upstreams);
}

Result<std::vector<std::string>> fast_forward_tracking_branches(
    const RepositorySnapshot& snapshot, bool automatic, const TrackingBranchStates& before) {
  const std::filesystem::path repository = snapshot.path;
  bool clean = VM_TRY(working_tree_is_clean(snapshot));
  GitOutput worktrees = VM_TRY(run_git_checked(worktree_list_run(repository)));
  std::set<std::string> worktree_branches;
  collect_worktree_branches(text::to_utf8_lossy(worktrees.stdout_bytes), worktree_branches);
  BranchUpstreams upstreams = VM_TRY(list_branch_upstreams(repository));
  std::optional<std::string> checked_out = checked_out_branch(snapshot);

  FastForwardReads reads(repository);
  VM_TRY(reads.read_targets());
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

  std::vector<std::string> moved;
  for (const Candidate& candidate : candidates) {
    const std::string& branch = *candidate.branch;
    const std::string& upstream = *candidate.upstream;
    if (!VM_TRY(may_fast_forward(reads, branch, *candidate.state, candidate.current,
                                 candidate.target))) {
      continue;
    }
    if (branch == checked_out) {
      if (!clean) continue;
      VM_TRY(run_tracked_git_operation(repository, {"merge", "--ff-only", upstream}, automatic));
    } else {
      if (worktree_branches.contains(branch)) continue;
      // With the old value, so git refuses when the branch moved after it was read.
      VM_TRY(run_tracked_git_operation(
          repository, {"update-ref", "refs/heads/" + branch, candidate.target, candidate.current},
          automatic));
    }
    moved.push_back(branch);
  }
  return moved;
}

}  // namespace vellumark
