/*
 * Resets a local branch to a remote-tracking branch in two steps: a plan is computed for the user
 * to confirm, then executed. Execution computes the plan again under the write lock and goes on
 * only if it equals the confirmed one. A branch that is checked out gets a hard reset with local
 * changes stashed before and reapplied after; any other branch just has its ref moved. Once a
 * stash exists, restoring it is tried whether or not the reset worked, and the branch is read once
 * more before success is reported.
 */
#include "branch_actions/actions/upstream_reset.h"

#include <fmt/format.h>

#include "branch_actions/actions/branch_checkout.h"
#include "branch_actions/branch_helpers.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_reset.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using branch_actions::refusal;

// Reflog text for the ref move; the hard reset of a checked-out branch is not given it.
constexpr std::string_view kReflogMessage = "Vellumark reset to upstream";

// Used both for the plan shown to the user and for each later comparison, so the two are built by
// the same rules. It reads local refs alone and does not fetch.
Result<BranchUpstreamResetPlanRecord> compute_plan(const std::filesystem::path& path,
                                                   const std::string& branch,
                                                   const std::string& upstream) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  BranchUpstreamResetPlanRecord plan;
  plan.branch = branch;
  plan.upstream = normalize_upstream_name(upstream);
  // The longest configured remote whose name and "/" begin the upstream owns it.
  const RepositoryRemote* owner = nullptr;
  // Remote names may contain slashes: with "team" and "team/fork" configured, "team/fork/main"
  // matches both, and the longer name leaves "main" as the branch.
  for (const RepositoryRemote& remote : snapshot.remotes) {
    if (plan.upstream.starts_with(remote.name + "/") &&
        (owner == nullptr || remote.name.size() > owner->name.size())) {
      owner = &remote;
    }
  }
  if (owner == nullptr)
    return std::unexpected(refusal("choose an upstream from a configured remote"));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, owner->name));
  VM_TRY(
      branch_actions::check_branch_name(repository, plan.upstream.substr(owner->name.size() + 1)));
  std::vector<WorktreeListEntry> worktrees = VM_TRY(read_worktree_list(repository));
  // Moving a branch that another worktree has checked out would leave that worktree's files and
  // index behind its HEAD.
  if (auto other = find_other_worktree_for_branch(worktrees, branch, repository)) {
    return std::unexpected(refusal(fmt::format(
        "branch `{}` is checked out in `{}`; change to that worktree before resetting it", branch,
        other->path)));
  }
  std::optional<std::string> head =
      VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  auto target = VM_TRY(
      branch_actions::resolve_optional_revision(repository, "refs/remotes/" + plan.upstream));
  if (!target) {
    return std::unexpected(refusal(fmt::format(
        "upstream `{}` is not available locally; fetch it before resetting", plan.upstream)));
  }
  // The IDs go into ranges and ref commands below, so anything but full hexadecimal IDs stops
  // here.
  if (!all_full_object_ids({*head, *target})) {
    return std::unexpected(
        AppError::git_failed("Git returned an invalid branch target; reset is unavailable"));
  }
  // An annotated tag object resolves to a commit with a different ID, so a ref that points to one
  // is caught by this comparison.
  if (VM_TRY(branch_actions::resolve_commit_oid(repository, *head)) != *head ||
      VM_TRY(branch_actions::resolve_commit_oid(repository, *target)) != *target) {
    return std::unexpected(
        refusal("upstream reset requires branch refs that point directly to commits"));
  }
  plan.head = *head;
  plan.target = *target;
  const auto* current = std::get_if<BranchHead>(&snapshot.head);
  // A detached HEAD gives a null pointer here, so the plan then counts as one for a branch that is
  // not checked out.
  plan.current = current != nullptr && current->name == branch;
  // "target..head" counts the commits the reset would take off the branch. If the two sides split
  // and the branch gained 2 commits and the upstream 3, local_ahead is 2 and remote_ahead is 3.
  plan.local_ahead =
      VM_TRY(branch_actions::count_commits_in_range(repository, plan.target + ".." + plan.head));
  plan.remote_ahead =
      VM_TRY(branch_actions::count_commits_in_range(repository, plan.head + ".." + plan.target));
  return plan;
}

// Builds the plan again from the returned branch and upstream names and compares every other
// value. A new commit on either side changes head or target and makes the plan stale, as does
// switching to or from the branch.
Result<void> recompute(const std::filesystem::path& repository,
                       const ReturnedUpstreamResetPlan& returned) {
  BranchUpstreamResetPlanRecord fresh =
      VM_TRY(compute_plan(repository, returned.plan.branch, returned.plan.upstream));
  const BranchUpstreamResetPlanRecord& given = returned.plan;
  if (returned.contract_version != 1 || fresh.head != given.head || fresh.target != given.target ||
      fresh.current != given.current || fresh.local_ahead != given.local_ahead ||
      fresh.remote_ahead != given.remote_ahead) {
    return std::unexpected(
        AppError::stale("branch, upstream, or checkout changed; review the reset again"));
  }
  return {};
}

Result<std::string> run_recorded(const std::filesystem::path& repository, GitArguments arguments) {
  return branch_actions::run_logged_git_text(repository, std::move(arguments));
}

// Puts the auto-stash back on the branch; `reset` is the reset step's outcome.
Result<void> restore_auto_stash(const std::filesystem::path& repository,
                                const BranchUpstreamResetPlanRecord& plan, const std::string& stash,
                                const Result<std::string>& reset) {
  // The checkout is inspected again because the changes belong to the plan's branch; on another
  // branch, or during a merge or rebase, they stay in the stash and the error names it.
  RepositorySnapshot after = VM_TRY(inspect_repository_retrying(repository));
  const auto* head = std::get_if<BranchHead>(&after.head);
  if (head == nullptr || head->name != plan.branch ||
      after.repository_state != RepositoryState::Clean) {
    return std::unexpected(AppError::git_failed(fmt::format(
        "checkout or Git operation changed; local changes remain in auto-stash {} and were not "
        "applied to another checkout",
        stash)));
  }
  // The outcome is kept so that a failure can tell both what became of the reset and where the
  // changes still are. The drop below is not reached then.
  auto applied = run_recorded(repository, stash_apply_arguments(false, true, stash));
  if (!applied) {
    std::string first = reset ? fmt::format("reset {} to {}", plan.branch, plan.upstream)
                              : fmt::format("reset was blocked: {}", reset.error().text());
    return std::unexpected(AppError::git_failed(
        fmt::format("{}; could not reapply local changes; auto-stash {} was retained: {}", first,
                    stash, applied.error().text())));
  }
  // Dropped only while it is still the newest entry: a hook may have pushed another on top.
  if (VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/stash")) == stash) {
    // "stash@{0}" is a position and not an identity, which is why the newest entry was compared
    // with the known ID first.
    VM_TRY(run_recorded(repository, stash_drop_arguments("stash@{0}")));
  }
  return {};
}

}  // namespace

// At most one prefix is removed, the longer form tested first: "refs/remotes/origin/main" and
// "remotes/origin/main" both become "origin/main".
std::string normalize_upstream_name(std::string_view upstream) {
  if (upstream.starts_with("refs/remotes/"))
    upstream.remove_prefix(13);
  else if (upstream.starts_with("remotes/"))
    upstream.remove_prefix(8);
  return std::string(upstream);
}

// 40 and 64 digits are the full lengths of git's SHA-1 and SHA-256 IDs, so abbreviated ones fail.
// An empty list passes.
bool all_full_object_ids(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    if (text.size() != 40 && text.size() != 64) return false;
    for (char c : text) {
      bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex) return false;
    }
  }
  return true;
}

Result<BranchUpstreamResetPlanRecord> plan_branch_upstream_reset_work(
    const std::filesystem::path& path, const std::string& branch, const std::string& upstream) {
  return compute_plan(path, branch, upstream);
}

Result<BranchCheckoutResult> execute_branch_upstream_reset_work(
    const std::filesystem::path& path, const ReturnedUpstreamResetPlan& returned) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  const BranchUpstreamResetPlanRecord& plan = returned.plan;
  // Checked under the lock and before the stash, so a stale plan leaves the local changes
  // untouched.
  VM_TRY(recompute(repository, returned));
  if (plan.head == plan.target) {
    return BranchCheckoutResult{snapshot, false, "Branch is already at the upstream target."};
  }
  std::optional<std::string> stash;
  // Moving the ref of a branch that is not checked out changes no files, so a stash is needed for
  // the current branch alone.
  if (plan.current) {
    auto before = VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/stash"));
    bool stashed = VM_TRY(branch_actions::auto_stash_local_changes(
        repository,
        fmt::format("Vellumark auto-stash before resetting {} to {}", plan.branch, plan.upstream)));
    if (stashed) {
      auto after = VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/stash"));
      // The stash is identified by refs/stash having a new value. If it is missing or unchanged,
      // the ID to restore is unknown, and stopping here keeps the reset from running.
      if (!after || after == before) {
        return std::unexpected(
            AppError::git_failed("could not identify the auto-stash; reset was not performed"));
      }
      stash = after;
    }
  }
  // The lambda turns each early return inside it into the value of reset. Without it, a failed
  // step would leave the whole function and skip the restoring of the stash.
  Result<std::string> reset = [&]() -> Result<std::string> {
    // Compared a second time because stashing took time and ran git commands, during which the
    // refs or the checkout may have changed.
    VM_TRY(recompute(repository, returned));
    if (plan.current) return run_recorded(repository, reset_arguments("--hard", plan.target));
    const std::string reference = "refs/heads/" + plan.branch;
    // The planned head goes along as the expected old value, so git refuses the move if the branch
    // has gained a commit since the comparison.
    std::string output = VM_TRY(run_recorded(
        repository, move_ref_arguments(reference, plan.target, plan.head, kReflogMessage)));
    record_ref_move_action(repository, reference, plan.head, plan.target, false,
                           fmt::format("Reset {} to {}", plan.branch, plan.upstream));
    return output;
  }();
  // Runs before the reset's own error is returned, so that local changes also come back after a
  // blocked reset. If restoring fails, that error is returned instead.
  if (stash) VM_TRY(restore_auto_stash(repository, plan, *stash, reset));
  if (!reset) return std::unexpected(reset.error());
  // Read back because a hook or another program may have moved the branch again; a branch that no
  // longer exists compares unequal too.
  if (VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/heads/" + plan.branch)) !=
      plan.target) {
    return std::unexpected(AppError::git_failed(
        "branch changed after resetting; inspect its current state before retrying"));
  }
  record_git_capability("git_branch_upstream_reset", "supported",
                        "Validated the reset plan and worktree ownership, reset the selected "
                        "branch to its captured upstream target, and restored any auto-stashed "
                        "changes.");
  return BranchCheckoutResult{VM_TRY(inspect_repository_retrying(repository)), stash.has_value(),
                              *reset};
}

}  // namespace vellumark
