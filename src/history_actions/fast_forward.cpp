/*
 * Moves the checked-out branch forward to a descendant commit through git's fast-forward merge.
 * The plan resolves the target, tests ancestry and gathers the previews and dirty paths. The
 * execute computes the same plan again under the write lock and refuses if either commit differs
 * from what the caller saw, if the tree is dirty or if no fast-forward is possible. After the
 * merge it reads the new HEAD and records the move for undo.
 */
#include "history_actions/fast_forward.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_merge.h"
#include "history_actions/history_action_git.h"
#include "history_actions/merge_plan.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {

Result<FastForwardPlan> plan_fast_forward_work(const std::filesystem::path& path,
                                               const std::string& target) {
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  if (std::holds_alternative<DetachedHead>(snapshot.head)) {
    return std::unexpected(refusal("fast-forward requires a checked-out branch"));
  }
  const auto* branch = std::get_if<BranchHead>(&snapshot.head);
  // A checked-out branch may have no commit yet, and then there is no starting point to move from.
  if (branch == nullptr || !branch->commit) {
    return std::unexpected(refusal("fast-forward requires a checked-out branch with a commit"));
  }
  const std::filesystem::path repository = snapshot.path;
  FastForwardPlan plan;
  plan.branch = branch->name;
  plan.head = VM_TRY(read_head_commit(repository));
  plan.target = VM_TRY(branch_actions::resolve_commit_oid(repository, target));
  plan.subject = VM_TRY(read_commit_subject(repository, plan.target));
  // A commit counts as its own ancestor in git, so equal ids are ruled out first; being already at
  // the target is not a fast-forward.
  plan.fast_forward_possible = plan.target != plan.head && VM_TRY(branch_actions::is_ancestor(
                                                               repository, plan.head, plan.target));
  // An impossible fast-forward is still a successful plan, with the flag false and no previews
  // taken.
  if (plan.fast_forward_possible) {
    take_diff_preview(
        plan, VM_TRY(preview_commit_diff(repository, plan.head, plan.target, kPlanFileLimit)));
    take_commit_preview(plan, VM_TRY(list_merge_commits(repository, plan.head, plan.target)));
  }
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  return plan;
}

Result<HistoryActionResult> execute_fast_forward_work(const std::filesystem::path& path,
                                                      const std::string& target,
                                                      const std::string& expected_head,
                                                      const std::string& expected_target) {
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot before = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = before.path;
  // This cheap comparison ends a stale request before the previews are computed.
  if (VM_TRY(read_head_commit(repository)) != expected_head) {
    return std::unexpected(AppError::stale("HEAD changed; review the fast-forward action again"));
  }
  // The lock is already held, so this plan describes the state the merge will start from. HEAD is
  // compared again below because the plan reads it anew.
  FastForwardPlan plan = VM_TRY(plan_fast_forward_work(repository, target));
  if (plan.head != expected_head || plan.target != expected_target) {
    return std::unexpected(
        AppError::stale("repository history changed; review the fast-forward action again"));
  }
  if (!plan.dirty_paths.empty()) {
    return std::unexpected(refusal("fast-forward requires a clean working tree"));
  }
  if (!plan.fast_forward_possible) {
    return std::unexpected(
        refusal(fmt::format("{} cannot fast-forward to the selected commit", plan.branch)));
  }
  // The reference name comes from the snapshot taken before the merge, and the undo record pairs
  // it with the old and new commits.
  const std::string reference = head_ref_name(before);
  std::string output =
      VM_TRY(run_history_action_git(repository, merge_fast_forward_arguments(plan.target)));
  HistoryActionResult result;
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  // The commit is read back from the repository rather than taken from the plan, so the result and
  // the undo record hold where HEAD really landed.
  result.commit = VM_TRY(read_head_commit(result.repository.path));
  record_ref_move_action(result.repository.path, reference, plan.head, result.commit, true,
                         "Fast-forward " + plan.branch);
  result.output = std::move(output);
  return result;
}

}  // namespace vellumark
