#include "remote_actions/tracking_branches.h"

#include <optional>
#include <variant>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_worktree.h"
#include "remote_actions/remote_action_steps.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kBranchPrefix = "refs/heads/";

// Lines end at "\n" (a "\r" before it dropped); empty lines are skipped.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) visit(line);
  }
}

// Both sides of the first tab; none without one.
std::optional<std::pair<std::string_view, std::string_view>> split_at_tab(std::string_view line) {
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  return std::pair{line.substr(0, tab), line.substr(tab + 1)};
}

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

// Whether the branch may follow its upstream from `current` to `target`.
Result<bool> may_fast_forward(const std::filesystem::path& repository, const std::string& branch,
                              const TrackingBranchState& state, const std::string& current,
                              const std::string& target) {
  if (current != state.local_target || current == target) return false;
  if (!VM_TRY(merge_base_is_ancestor(repository, current, target))) return false;
  // A branch whose previous position descends from its tip was moved back by its user (a
  // reset, an undo): following the upstream again would redo what they undid.
  auto previous = VM_TRY(resolve_optional_revision(repository, "refs/heads/" + branch + "@{1}"));
  if (previous && *previous != current &&
      VM_TRY(merge_base_is_ancestor(repository, current, *previous))) {
    return false;
  }
  if (state.local_target == state.upstream_target) {
    return state.upstream_target != target &&
           VM_TRY(merge_base_is_ancestor(repository, state.upstream_target, target));
  }
  if (state.upstream_target != target) return false;
  // Left behind by an earlier fetch: the branch still stands where the upstream stood before.
  auto upstream_before = VM_TRY(resolve_optional_revision(repository, state.upstream + "@{1}"));
  return upstream_before == current;
}

}  // namespace

BranchUpstreams parse_branch_upstreams(std::string_view output) {
  BranchUpstreams pairs;
  for_each_line(output, [&](std::string_view line) {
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
  for_each_line(reference_output, [&](std::string_view line) {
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

  std::vector<std::string> moved;
  for (const auto& [branch, upstream] : upstreams) {
    auto state = before.find(branch);
    // A reconfigured upstream is not the one the branch was level with.
    if (state == before.end() || state->second.upstream != upstream) continue;
    auto target = VM_TRY(resolve_optional_revision(repository, upstream));
    if (!target) continue;
    auto current = VM_TRY(resolve_optional_revision(repository, "refs/heads/" + branch));
    if (!current) continue;
    if (!VM_TRY(may_fast_forward(repository, branch, state->second, *current, *target))) continue;

    if (branch == checked_out) {
      if (!clean) continue;
      VM_TRY(run_tracked_git_operation(repository, {"merge", "--ff-only", upstream}, automatic));
    } else {
      if (worktree_branches.contains(branch)) continue;
      // With the old value, so git refuses when the branch moved after it was read.
      VM_TRY(run_tracked_git_operation(
          repository, {"update-ref", "refs/heads/" + branch, *target, *current}, automatic));
    }
    moved.push_back(branch);
  }
  return moved;
}

}  // namespace vellumark
