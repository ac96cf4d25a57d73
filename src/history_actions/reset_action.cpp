/*
 * Resets what HEAD stands on in two steps that share one computation. The plan reads HEAD, the
 * target, the commits and files between them and a fingerprint of the working tree, and changes
 * nothing. The execute takes the write lock, computes the same plan again and compares it with the
 * values the caller kept from the first one. Only when they agree does git run, and the repository
 * is then inspected anew for the reply.
 */
#include "history_actions/reset_action.h"

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_reset.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "working_tree/worktree_fingerprint.h"

namespace vellumark {
namespace {

std::string_view mode_option(contract::ResetMode mode) {
  switch (mode) {
    case contract::ResetMode::Soft:
      return "--soft";
    case contract::ResetMode::Mixed:
      return "--mixed";
    case contract::ResetMode::Hard:
      return "--hard";
  }
  // Reached only by a value outside the enumerators, which then resets in git's own default mode.
  return "--mixed";
}

constexpr std::string_view kResetHeadChanged = "HEAD changed; review the reset action again";
constexpr std::string_view kResetHistoryChanged =
    "repository history changed; review the reset action again";
constexpr std::string_view kResetWorktreeChanged =
    "working tree changed; review the reset action again";

}  // namespace

Result<ResetPlan> plan_reset_preview(const std::filesystem::path& path, const std::string& target) {
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  ResetPlan plan;
  plan.head = VM_TRY(read_head_commit(repository));
  plan.target = VM_TRY(branch_actions::resolve_commit_oid(repository, target));
  plan.subject = VM_TRY(read_commit_subject(repository, plan.target));
  // A commit counts as reachable from itself, so resetting to HEAD needs no ancestry query.
  plan.target_reachable_from_head =
      plan.target == plan.head ||
      VM_TRY(branch_actions::is_ancestor(repository, plan.target, plan.head));
  take_diff_preview(
      plan, VM_TRY(preview_commit_diff(repository, plan.target, plan.head, kPlanFileLimit)));
  take_commit_preview(
      plan, VM_TRY(list_reset_commits(repository, plan.head, plan.target, kPlanCommitLimit)));
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  plan.worktree_fingerprint = VM_TRY(worktree_fingerprint(snapshot));
  // Built from the HEAD read above, so it names the old tip even after the branch has moved.
  plan.recovery_command = "git reset --hard " + plan.head;
  return plan;
}

Result<HistoryActionResult> execute_reset_work(
    const std::filesystem::path& path, const std::string& target, const std::string& expected_head,
    contract::ResetMode mode, const std::optional<std::string>& expected_worktree) {
  // Taken before the first read and held until return. When two resets planned at the same HEAD
  // arrive together, the second reads HEAD after the first has finished and is refused if it
  // moved.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  std::string head = VM_TRY(read_head_commit(repository));
  if (head != expected_head)
    return std::unexpected(AppError::stale(std::string(kResetHeadChanged)));
  std::string resolved = VM_TRY(branch_actions::resolve_commit_oid(repository, target));
  // Reads HEAD a second time, so a move since the check above shows up as a differing plan.head.
  ResetPlan plan = VM_TRY(plan_reset_preview(repository, resolved));
  // Only the plan's own full id is sure to name what the user confirmed: a name may have moved.
  if (plan.head != expected_head || plan.target != resolved || target != resolved) {
    return std::unexpected(AppError::stale(std::string(kResetHistoryChanged)));
  }
  // A hard reset throws local changes away: only those the user was shown, and none saved since.
  if (mode == contract::ResetMode::Hard &&
      plan.worktree_fingerprint != expected_worktree.value_or(clean_worktree_fingerprint())) {
    return std::unexpected(AppError::stale(std::string(kResetWorktreeChanged)));
  }
  // Not unwrapped yet: returning the error here would skip the recording that follows.
  Result<std::string> ran =
      run_history_action_git(repository, reset_arguments(mode_option(mode), resolved));
  // Even a failed reset may have moved the branch or rewritten files.
  record_unrecorded_change(repository, "Reset", "moved the branch");
  std::string output = VM_TRY(std::move(ran));
  HistoryActionResult result;
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.commit = resolved;
  result.output = std::move(output);
  return result;
}

}  // namespace vellumark
