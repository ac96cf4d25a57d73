/*
 * Plans and carries out switching a repository to a branch or to a single commit. One derivation
 * compares the local and remote tips and names their relationship; planning returns that to the
 * caller, while execution derives it again under the repository's write lock and goes on only if
 * the chosen mode still fits. Local changes are stashed before the switch. A branch checkout pops
 * them afterwards, a commit checkout leaves them stashed, and a git command that fails in between
 * reports where they remain.
 */
#include "branch_actions/actions/branch_checkout.h"

#include <fmt/format.h>

#include "branch_actions/actions/branch_deletion.h"
#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_fetch.h"
#include "git_command/verbs/git_merge.h"
#include "git_command/verbs/git_reset.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_switch.h"
#include "history_actions/repository_write_lock.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

using branch_actions::refusal;
using Relationship = BranchCheckoutRelationship;

constexpr std::string_view kStateChanged = "branch state changed; review the checkout action again";

struct DerivedPlan {
  RepositorySnapshot snapshot;
  BranchCheckoutPlan plan;
};

// Fills the plan in stages and returns as soon as the relationship is settled, so the ahead counts
// are computed only when both tips exist and differ. It fetches nothing: the remote side is
// whatever the remote-tracking ref holds now.
Result<DerivedPlan> derive_plan(const std::filesystem::path& path, const std::string& branch,
                                const std::optional<std::string>& remote) {
  DerivedPlan derived{VM_TRY(branch_actions::ensure_branch_switch_allowed(path)), {}};
  const std::filesystem::path repository = derived.snapshot.path;
  BranchCheckoutPlan& plan = derived.plan;
  plan.branch = branch;
  plan.remote = remote;
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  plan.local_target =
      VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/heads/" + branch));
  // With a remote given, a missing local branch is no error yet; it leads to RemoteOnly below if
  // the remote branch exists.
  if (!plan.local_target && !remote) {
    return std::unexpected(refusal(fmt::format("local branch `{}` does not exist", branch)));
  }
  // Another worktree is only recorded here. Planning can still return the plan; execution is what
  // refuses it.
  if (plan.local_target) {
    std::vector<WorktreeListEntry> worktrees = VM_TRY(read_worktree_list(repository));
    plan.checked_out_worktree = find_other_worktree_for_branch(worktrees, branch, repository);
  }
  if (!remote) {
    plan.relationship = Relationship::LocalOnly;
    return derived;
  }
  VM_TRY(branch_actions::ensure_remote_configured(derived.snapshot, *remote));
  plan.remote_target = VM_TRY(branch_actions::resolve_optional_revision(
      repository, "refs/remotes/" + *remote + "/" + branch));
  if (!plan.remote_target) {
    return std::unexpected(
        refusal(fmt::format("remote branch `{}/{}` does not exist", *remote, branch)));
  }
  if (!plan.local_target) {
    plan.relationship = Relationship::RemoteOnly;
    return derived;
  }
  const std::string& local = *plan.local_target;
  const std::string& remote_tip = *plan.remote_target;
  if (local == remote_tip) {
    plan.relationship = Relationship::UpToDate;
    return derived;
  }
  // Equal tips have already returned, so at most one of these is true. With local at A and the
  // remote at A-B-C, behind is true and the counts are 0 ahead and 2 remote ahead. If local also
  // has its own commit D on A, neither is true, the counts are 1 and 2, and the result is
  // Diverged.
  bool behind = VM_TRY(branch_actions::is_branch_ancestor(repository, local, remote_tip));
  bool ahead = VM_TRY(branch_actions::is_branch_ancestor(repository, remote_tip, local));
  plan.local_ahead =
      VM_TRY(branch_actions::count_commits_in_range(repository, remote_tip + ".." + local));
  plan.remote_ahead =
      VM_TRY(branch_actions::count_commits_in_range(repository, local + ".." + remote_tip));
  plan.relationship = behind  ? Relationship::FastForward
                      : ahead ? Relationship::LocalAhead
                              : Relationship::Diverged;
  return derived;
}

// Guards against a mode chosen for a situation that has changed. A fast-forward picked while the
// branch was merely behind is turned down once a local commit makes it Diverged. A plain checkout
// with a remote given needs equal tips, and a reset is accepted only where local commits would be
// dropped.
bool accepts(BranchCheckoutMode mode, Relationship relationship) {
  switch (mode) {
    case BranchCheckoutMode::Checkout:
      return relationship == Relationship::LocalOnly || relationship == Relationship::UpToDate;
    case BranchCheckoutMode::TrackRemote:
      return relationship == Relationship::RemoteOnly;
    case BranchCheckoutMode::FastForward:
      return relationship == Relationship::UpToDate || relationship == Relationship::FastForward;
    case BranchCheckoutMode::ResetToRemote:
      return relationship == Relationship::LocalAhead || relationship == Relationship::Diverged;
  }
  return false;
}

// The mode's git commands after the stash. The merge and the reset get the remote tip the
// plan compared, never a name.
std::vector<GitArguments> mode_commands(BranchCheckoutMode mode, const BranchCheckoutPlan& plan) {
  switch (mode) {
    case BranchCheckoutMode::Checkout:
      return {switch_branch_arguments(plan.branch)};
    case BranchCheckoutMode::TrackRemote:
      // Both dereferences in this function rely on accepts() having passed: RemoteOnly implies a
      // remote, and the relationships allowed for the merge and the reset imply a remote tip.
      return {switch_track_arguments(plan.branch, *plan.remote + "/" + plan.branch)};
    case BranchCheckoutMode::FastForward:
      return {switch_branch_arguments(plan.branch),
              merge_fast_forward_arguments(*plan.remote_target)};
    case BranchCheckoutMode::ResetToRemote:
      // The switch must come first, because a hard reset moves whichever branch is current; in the
      // other order it would move the branch the user is leaving.
      return {switch_branch_arguments(plan.branch), reset_arguments("--hard", *plan.remote_target)};
  }
  return {};
}

// Silent commands add no blank lines: "a", "" and "b" give "a" and "b" on two lines.
std::string joined(const std::vector<std::string>& outputs) {
  std::string text;
  for (const std::string& output : outputs) {
    if (output.empty()) continue;
    if (!text.empty()) text += '\n';
    text += output;
  }
  return text;
}

}  // namespace

std::optional<WorktreeListEntry> find_other_worktree_for_branch(
    const std::vector<WorktreeListEntry>& worktrees, const std::string& branch,
    const std::filesystem::path& repository) {
  for (const WorktreeListEntry& entry : worktrees) {
    // The repository's own entry is skipped, since having the branch checked out here does not
    // block the checkout.
    if (!entry.bare && entry.branch == branch && !same_path(entry.path, repository)) return entry;
  }
  return std::nullopt;
}

// Names the stash by its commit id when known, as the position stash@{0} shifts once another stash
// is made. The result is a git failure whatever kind of error came in.
AppError kept_in_auto_stash(const AppError& error, const std::optional<std::string>& stash) {
  return AppError::git_failed(fmt::format("{}; local changes remain in auto-stash {}", error.text(),
                                          stash.value_or("stash@{0}")));
}

Result<BranchCheckoutPlan> plan_branch_checkout_work(const std::filesystem::path& path,
                                                     const std::string& branch,
                                                     const std::optional<std::string>& remote) {
  return VM_TRY(derive_plan(path, branch, remote)).plan;
}

Result<BranchCheckoutResult> execute_branch_checkout_work(const std::filesystem::path& path,
                                                          const std::string& branch,
                                                          const std::optional<std::string>& remote,
                                                          BranchCheckoutMode mode,
                                                          const ExpectedCheckoutTips& expected) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  // Held until the function returns, so the plan, the stash and the switch form one unit among
  // holders of this lock. The check before it supplies the repository path to lock; derive_plan
  // repeats that check under the lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  std::vector<std::string> outputs;
  // The fetch has to precede the plan, which would otherwise refuse a remote branch that has no
  // tracking ref yet. The remote and the branch name are checked here as well because derive_plan
  // checks them only after the fetch has used them.
  if (mode == BranchCheckoutMode::TrackRemote) {
    if (!remote) return std::unexpected(refusal("tracking checkout requires a remote"));
    VM_TRY(branch_actions::ensure_remote_configured(snapshot, *remote));
    VM_TRY(branch_actions::check_branch_name(repository, branch));
    outputs.push_back(VM_TRY(
        branch_actions::run_logged_git_text(repository, fetch_branch_arguments(*remote, branch))));
  }
  BranchCheckoutPlan plan = VM_TRY(derive_plan(repository, branch, remote)).plan;
  if (!accepts(mode, plan.relationship))
    return std::unexpected(AppError::stale(std::string(kStateChanged)));
  // The tips the user saw: a tip that moved since may carry commits the mode would drop. A
  // tracking checkout fetched the remote tip just now, so only its local side is compared.
  if (expected.local || expected.remote) {
    bool remote_moved =
        mode != BranchCheckoutMode::TrackRemote && expected.remote != plan.remote_target;
    if (expected.local != plan.local_target || remote_moved) {
      return std::unexpected(AppError::stale(std::string(kStateChanged)));
    }
  }
  // Refused before the stash is made, so the local changes stay in place.
  if (plan.checked_out_worktree) {
    return std::unexpected(refusal(fmt::format("branch `{}` is already checked out in `{}`", branch,
                                               plan.checked_out_worktree->path)));
  }
  bool stashed = VM_TRY(branch_actions::auto_stash_local_changes(
      repository, "Vellumark auto-stash before checking out " + branch));
  std::optional<std::string> stash;
  // Read right after stashing, while refs/stash still names the entry just made.
  if (stashed) stash = VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/stash"));
  for (GitArguments& arguments : mode_commands(mode, plan)) {
    auto output = branch_actions::run_logged_git_text(repository, std::move(arguments));
    // Stops at the first failure and undoes nothing: if the merge or the reset fails, the switch
    // before it stands and the stash is not popped.
    if (!output) {
      if (stashed) return std::unexpected(kept_in_auto_stash(output.error(), stash));
      return std::unexpected(output.error());
    }
    outputs.push_back(std::move(*output));
  }
  if (stashed) {
    auto popped = branch_actions::run_logged_git_text(repository, stash_pop_newest_arguments());
    // Git keeps the stash entry when a pop runs into conflicts, so the message holds even if some
    // changes already reached the working tree.
    if (!popped) return std::unexpected(kept_in_auto_stash(popped.error(), stash));
    outputs.push_back(std::move(*popped));
  }
  // Inspected after the pop, so the snapshot includes the restored changes. The flag tells that a
  // stash was made, not that one is left.
  return BranchCheckoutResult{VM_TRY(inspect_repository_retrying(repository)), stashed,
                              joined(outputs)};
}

Result<BranchCheckoutResult> execute_commit_checkout_work(const std::filesystem::path& path,
                                                          const std::string& commit) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // Resolved before anything is stashed: an unknown commit fails with the local changes untouched,
  // and the switch below uses the resolved id rather than the caller's text.
  std::string id = VM_TRY(branch_actions::resolve_commit_oid(repository, commit));
  bool stashed = VM_TRY(branch_actions::auto_stash_local_changes(
      repository, "Vellumark auto-stash before detached checkout " + id.substr(0, 7)));
  auto output = branch_actions::run_logged_git_text(repository, switch_detached_arguments(id));
  if (!output) {
    if (!stashed) return std::unexpected(output.error());
    auto stash = VM_TRY(branch_actions::resolve_optional_revision(repository, "refs/stash"));
    return std::unexpected(kept_in_auto_stash(output.error(), stash));
  }
  // The stash stays in the list for the user to apply where they choose.
  return BranchCheckoutResult{VM_TRY(inspect_repository_retrying(repository)), stashed, *output};
}

}  // namespace vellumark
