/*
 * Plans a pull of the current branch from local refs and runs it as a fast-forward. Execution
 * takes the write lock, computes the plan again and refuses when it differs from what the caller
 * expected, when the counts rule out a fast-forward, or when the remote's own branch no longer
 * matches the tracking ref. Only after those checks are local changes stashed, the pull run and
 * the stash brought back, whether or not the pull succeeded.
 */
#include "remote_actions/pull.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_ls_remote.h"
#include "git_command/verbs/git_pull.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_actions/sync_auto_stash.h"
#include "remote_actions/sync_branch_steps.h"

namespace vellumark {
namespace {

using remote_actions::refused;

// The commit the remote's branch holds now, asked of the remote; none when it has no such
// branch.
Result<std::optional<std::string>> remote_branch_target(const std::filesystem::path& repository,
                                                        const std::string& remote,
                                                        const std::string& branch) {
  // Only the line with exactly this full name counts, so a listed "refs/heads/topic/main" is not
  // taken for "main".
  const std::string ref = "refs/heads/" + branch;
  std::string listed = VM_TRY(
      run_tracked_git_operation(repository, remote_branch_head_arguments(remote, branch), false));
  std::optional<std::string> target;
  for_each_output_line(listed, [&](std::string_view line) {
    if (auto sides = split_at_tab(line); sides && sides->second == ref) {
      target = std::string(sides->first);
    }
  });
  return target;
}

}  // namespace

Result<PullPlan> compute_pull_plan(const std::filesystem::path& path) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  // Later steps use the snapshot's path, which can differ from the one passed in.
  const std::filesystem::path repository = snapshot.path;
  SyncBranch branch = VM_TRY(require_sync_branch(snapshot));
  std::optional<std::string> upstream = VM_TRY(read_current_upstream(repository));
  // A pull has no fallback here, unlike a push, which can choose the sole remote and set the
  // upstream itself.
  if (!upstream)
    return std::unexpected(refused("the current branch has no remote upstream configured"));
  UpstreamParts parts = VM_TRY(split_upstream_name(*upstream));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, parts.remote));
  // The full name: a tag or branch of the upstream's short name never stands in for it.
  auto target = VM_TRY(resolve_optional_revision(repository, "refs/remotes/" + *upstream));
  // The target is none when the upstream is configured but its tracking ref does not exist.
  AheadBehind counts = VM_TRY(count_sync_ahead_behind(repository, branch.head, target));
  PullPlan plan;
  // The moves come last because the counts still read the branch's head and the target lookup
  // still reads the upstream name.
  plan.branch = std::move(branch.name);
  plan.remote = std::move(parts.remote);
  plan.remote_branch = std::move(parts.branch);
  plan.upstream = std::move(*upstream);
  plan.head = std::move(branch.head);
  plan.upstream_target = std::move(target);
  plan.local_ahead = counts.local_ahead;
  plan.remote_ahead = counts.remote_ahead;
  // Local changes do not stop the pull: execution never reads this list and leaves them to the
  // stash step.
  plan.dirty_paths = VM_TRY(list_sync_dirty_paths(repository));
  return plan;
}

Result<RemoteActionResult> execute_pull_work(const std::filesystem::path& path,
                                             const ExpectedPull& expected) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // Computed under the lock, so the state compared below is not one read before the wait for it.
  PullPlan plan = VM_TRY(compute_pull_plan(repository));
  // The ahead and behind counts need no comparison of their own, as they follow from the two
  // commits compared here.
  if (plan.head != expected.head || plan.upstream != expected.upstream ||
      plan.upstream_target != expected.upstream_target) {
    return std::unexpected(AppError::stale("branch state changed; review the pull action again"));
  }
  // With 0 ahead and 3 behind both checks pass; 0 and 0 is refused here, 2 and 3 by the next one.
  if (plan.remote_ahead == 0) {
    return std::unexpected(refused("the current branch is already up to date"));
  }
  if (plan.local_ahead > 0) {
    return std::unexpected(
        refused("pull requires a fast-forward; push or reconcile local commits first"));
  }
  VM_TRY(check_branch_ref_name(repository, plan.remote_branch));
  // A push from elsewhere since the last fetch would make the pull bring more than was shown.
  if (VM_TRY(remote_branch_target(repository, plan.remote, plan.remote_branch)) !=
      plan.upstream_target) {
    return std::unexpected(AppError::stale("branch state changed; review the pull action again"));
  }

  // Stashing waits until every refusal above has passed, so a refused pull leaves the working tree
  // as it was.
  std::optional<std::string> stash =
      VM_TRY(auto_stash_before_fast_forward(repository, plan.branch));
  Result<std::string> pulled = run_tracked_git_operation(
      repository, pull_fast_forward_arguments(plan.remote, plan.remote_branch), false);
  // The caller gets the pull's own error once the changes are back; only when the restore fails
  // too does the error also name the stash that still holds them.
  if (!pulled) {
    if (!stash) return std::unexpected(pulled.error());
    if (auto restored = restore_sync_auto_stash(repository, *stash); !restored) {
      return std::unexpected(stash_retained_error(pulled.error().text(), *stash, restored.error()));
    }
    return std::unexpected(pulled.error());
  }
  std::string output = std::move(*pulled);
  if (stash) {
    Result<std::string> restored = restore_sync_auto_stash(repository, *stash);
    // The branch has already moved at this point, so the error text opens with the finished pull
    // rather than a failed one.
    if (!restored) {
      return std::unexpected(
          stash_retained_error(fmt::format("pulled `{}`", plan.branch), *stash, restored.error()));
    }
    append_action_output(output, *restored);
  }
  // A pull fetches first and may bring tags with it, so the cached listing can no longer be relied
  // on.
  invalidate_remote_tags_cache(repository);
  record_irreversible_action(repository,
                             "Cannot undo the last action because it changed a remote.");
  return finish_remote_action(repository, output);
}

}  // namespace vellumark
