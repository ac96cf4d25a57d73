/*
 * Pushes either the current branch, through a plan that is computed again and compared under the
 * write lock, or a branch and remote the caller names. The plan takes its counts and lease commit
 * from local refs and does not ask the remote, so a lease is what guards a forced push against a
 * remote that has moved since. Each route builds a push description, turns it into git arguments
 * and ends in run_push, which records the remote change only after git succeeded.
 */
#include "remote_actions/push.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_push.h"
#include "history_actions/repository_write_lock.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_names.h"
#include "remote_actions/sync_branch_steps.h"

namespace vellumark {
namespace {

using remote_actions::refused;

// Pairs the full ref on the remote with the commit it is expected to hold. Git then overwrites the
// branch only while it still stands there, and because the commit is spelled out, a fetch that
// moves the tracking ref in between does not loosen the check.
PushLease lease(const std::string& remote_branch, const std::string& target) {
  return {"refs/heads/" + remote_branch, target};
}

// A branch pushed to the branch of the same name on the remote.
PushDescription same_name_push(const std::string& remote, const std::string& branch) {
  // Full names on both sides, as in "refs/heads/main:refs/heads/main", keep a tag called "main"
  // from being picked instead.
  const std::string ref = "refs/heads/" + branch;
  return {
      .remote = remote, .refspecs = {ref + ":" + ref}, .options_end = PushOptionsEnd::EndOfOptions};
}

// Callers hold the write lock. A failed push returns at the first line, so no remote change is
// recorded for it.
Result<RemoteActionResult> run_push(const std::filesystem::path& repository,
                                    const GitArguments& arguments) {
  std::string output = VM_TRY(run_tracked_git_operation(repository, arguments, false));
  record_remote_change(repository);
  return finish_remote_action(repository, output);
}

// What a named-branch push works with after the checks: the snapshot's path and the remote name as
// check_remote_name returned it, in place of the caller's values.
struct NamedBranch {
  std::filesystem::path repository;
  std::string branch;
  std::string remote;
};

// The checks both named-branch pushes share, in their order.
Result<NamedBranch> check_named_branch(const std::filesystem::path& path, const std::string& branch,
                                       const std::string& remote) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(check_branch_ref_name(repository, branch));
  std::string name = VM_TRY(check_remote_name(repository, remote));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, name));
  // Looked up under "refs/heads/", so a tag or remote-tracking branch of the same name does not
  // pass for a local branch.
  if (!VM_TRY(resolve_optional_revision(repository, "refs/heads/" + branch))) {
    return std::unexpected(refused(fmt::format("local branch `{}` does not exist", branch)));
  }
  return NamedBranch{repository, branch, std::move(name)};
}

}  // namespace

// Without an upstream the plan falls back to the sole remote and a branch of the same name there,
// and marks the upstream to be set by the push.
Result<PushPlan> compute_push_plan(const std::filesystem::path& path) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  SyncBranch branch = VM_TRY(require_sync_branch(snapshot));
  PushPlan plan;
  plan.upstream = VM_TRY(read_current_upstream(repository));
  if (plan.upstream) {
    UpstreamParts parts = VM_TRY(split_upstream_name(*plan.upstream));
    plan.remote = std::move(parts.remote);
    plan.remote_branch = std::move(parts.branch);
  } else {
    plan.remote = VM_TRY(sole_remote_for_push(snapshot));
    // Copied, not moved, because the name is still needed for the plan's own branch field below.
    plan.remote_branch = branch.name;
    plan.will_set_upstream = true;
  }
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, plan.remote));
  // The full name: a tag or branch of the upstream's short name never stands in for it.
  plan.upstream_target = VM_TRY(resolve_optional_revision(
      repository, plan.upstream
                      ? "refs/remotes/" + *plan.upstream
                      : fmt::format("refs/remotes/{}/{}", plan.remote, plan.remote_branch)));
  AheadBehind counts =
      VM_TRY(count_sync_ahead_behind(repository, branch.head, plan.upstream_target));
  plan.branch = std::move(branch.name);
  plan.head = std::move(branch.head);
  plan.local_ahead = counts.local_ahead;
  plan.remote_ahead = counts.remote_ahead;
  // A lease needs a known tracking commit, and forcing is worth offering only when the remote has
  // commits of its own: 2 ahead and 1 behind offers it, 2 ahead and 0 behind does not.
  plan.force_with_lease_available = plan.upstream_target && plan.remote_ahead > 0;
  return plan;
}

GitArguments push_plan_arguments(const PushPlan& plan, PushMode mode) {
  PushDescription push{.remote = plan.remote,
                       .refspecs = {"HEAD:" + plan.remote_branch},
                       .set_upstream = plan.will_set_upstream,
                       .options_end = PushOptionsEnd::EndOfOptions};
  // Forced mode without a tracking commit would yield arguments with no lease; execute_push_work
  // refuses that case before it builds them.
  if (mode == PushMode::ForceWithLease && plan.upstream_target) {
    push.leases.push_back(lease(plan.remote_branch, *plan.upstream_target));
  }
  return push_arguments(push);
}

// Runs the push only if head, upstream and tracking commit are still those the caller was shown.
// The plan is computed again after the lock is taken, and the refusals below work from that fresh
// plan.
Result<RemoteActionResult> execute_push_work(const std::filesystem::path& path,
                                             const ExpectedPush& expected, PushMode mode) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  PushPlan plan = VM_TRY(compute_push_plan(repository));
  if (plan.head != expected.head || plan.upstream != expected.upstream ||
      plan.upstream_target != expected.upstream_target) {
    return std::unexpected(AppError::stale("branch state changed; review the push action again"));
  }
  // Git would reject such a push as no fast-forward; refusing here gives a reason the user can act
  // on without contacting the remote.
  if (mode == PushMode::Normal && plan.remote_ahead > 0) {
    return std::unexpected(refused(
        "the remote branch has commits that are not local; pull first or force push with lease"));
  }
  if (mode == PushMode::ForceWithLease && !plan.upstream_target) {
    return std::unexpected(refused("force-with-lease requires a fetched remote branch target"));
  }
  // A branch level with its target is still pushed when the upstream has to be set. A forced push
  // with 0 ahead and 3 behind also gets through, and moves the remote branch back to the local
  // head.
  if (plan.local_ahead == 0 && plan.remote_ahead == 0 && !plan.will_set_upstream) {
    return std::unexpected(refused("the current branch has no commits to push"));
  }
  VM_TRY(check_branch_ref_name(repository, plan.remote_branch));
  return run_push(repository, push_plan_arguments(plan, mode));
}

Result<RemoteActionResult> push_branch_work(const std::filesystem::path& path,
                                            const std::string& branch, const std::string& remote) {
  NamedBranch named = VM_TRY(check_named_branch(path, branch, remote));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(named.repository));
  return run_push(named.repository, push_arguments(same_name_push(named.remote, branch)));
}

Result<RemoteActionResult> force_push_branch_with_lease_work(const std::filesystem::path& path,
                                                             const std::string& branch,
                                                             const std::string& remote) {
  NamedBranch named = VM_TRY(check_named_branch(path, branch, remote));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(named.repository));
  auto tracked = VM_TRY(resolve_optional_revision(
      named.repository, fmt::format("refs/remotes/{}/{}", named.remote, branch)));
  // Without a tracking ref there is no commit to name in the lease, so the push is refused rather
  // than forced blindly.
  if (!tracked) {
    return std::unexpected(
        refused(fmt::format("cannot force push `{}` with lease because {}/{} has not been fetched",
                            branch, named.remote, branch)));
  }
  PushDescription push = same_name_push(named.remote, branch);
  // The refspec carries no "+", so the lease alone permits an update that is not a fast-forward.
  push.leases.push_back(lease(branch, *tracked));
  return run_push(named.repository, push_arguments(push));
}

}  // namespace vellumark
