/*
 * Deletes a branch together with the linked worktree that has it checked out, once a fresh
 * deletion plan agrees with the commit and worktree path the caller confirmed. After that
 * comparison come the write lock, the merge test and a last look into the worktree itself. The
 * worktree is removed before the branch, and a closing pass checks that both are gone. An error
 * returned before the removal starts leaves both as they were, while a later one can leave the
 * worktree gone and the branch still there.
 */
#include "branch_actions/actions/branch_worktree_deletion.h"

#include <fmt/format.h>

#include "branch_actions/actions/branch_deletion.h"
#include "branch_actions/branch_helpers.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_status.h"
#include "git_command/verbs/git_symbolic_ref.h"
#include "history_actions/repository_write_lock.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"
#include "working_tree/worktrees/worktree_removal.h"

namespace vellumark {
namespace {

using branch_actions::refusal;

constexpr std::string_view kCheckoutChanged =
    "worktree checkout changed; review the deletion again";

// The worktree still has the branch checked out at the expected commit, with nothing to lose.
Result<void> ensure_worktree_unchanged(const std::filesystem::path& worktree,
                                       const std::string& branch,
                                       const std::string& expected_target) {
  // One line of status output is enough to refuse. The force flag is not passed in here, so a
  // forced deletion is stopped by local changes too.
  GitOutput status = VM_TRY(run_git_checked(status_run(worktree, StatusFormat::V1)));
  if (!status.stdout_bytes.empty()) {
    return std::unexpected(refusal(
        fmt::format("worktree {} has local changes; commit or stash them before deleting it",
                    worktree.string())));
  }
  GitOutput symbolic = VM_TRY(run_git_checked(head_reference_run(worktree)));
  // Comparing the full ref name catches a worktree that was switched to another branch at the same
  // commit, which the commit comparison below would let through.
  if (trim_unicode_space(text::to_utf8_lossy(symbolic.stdout_bytes)) != "refs/heads/" + branch) {
    return std::unexpected(AppError::stale(std::string(kCheckoutChanged)));
  }
  // A HEAD that resolves to nothing also compares unequal and so counts as changed.
  if (VM_TRY(branch_actions::resolve_optional_revision(worktree, "HEAD")) != expected_target) {
    return std::unexpected(AppError::stale(std::string(kCheckoutChanged)));
  }
  return {};
}

}  // namespace

Result<RepositorySnapshot> delete_branch_and_worktree_work(const std::filesystem::path& path,
                                                           const std::string& branch,
                                                           const std::string& expected_target,
                                                           const std::string& expected_worktree,
                                                           bool force) {
  // The plan has to come before the lock, because it chooses the checkout that the lock is taken
  // for.
  BranchDeletionPlan plan = VM_TRY(plan_branch_deletion_work(path, branch));
  if (!plan.worktree) {
    return std::unexpected(AppError::stale("branch worktree changed; review the deletion again"));
  }
  const WorktreeListEntry& worktree = *plan.worktree;
  if (plan.target != expected_target || !same_path(worktree.path, expected_worktree) ||
      worktree.head != expected_target) {
    return std::unexpected(
        AppError::stale("branch or worktree changed; review the deletion again"));
  }
  const std::filesystem::path checkout = plan.deletion_path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(checkout));
  VM_TRY(branch_actions::ensure_branch_switch_allowed(checkout));
  VM_TRY(branch_actions::ensure_branch_switch_allowed(worktree.path));
  if (!force && !plan.merged_into_head) {
    return std::unexpected(
        refusal("branch contains commits not merged into HEAD; review the deletion again"));
  }
  VM_TRY(ensure_worktree_unchanged(worktree.path, branch, expected_target));
  // Git refuses to delete a branch that a worktree has checked out, so the worktree must go first.
  VM_TRY(remove_linked_worktree_at(checkout, worktree.path));
  // The result is kept instead of returned at once, so that the error can say that the worktree is
  // already gone.
  auto deleted = run_branch_deletion(checkout, branch, expected_target, force);
  if (!deleted) {
    return std::unexpected(
        AppError::git_failed(fmt::format("worktree {} was removed, but branch deletion failed: {}",
                                         worktree.path, deleted.error().text())));
  }
  constexpr std::string_view kUnverified =
      "branch/worktree removal could not be verified; refresh the repository before continuing";
  const std::filesystem::path verified_in = deleted->path;
  if (VM_TRY(branch_actions::resolve_optional_revision(verified_in, "refs/heads/" + branch))) {
    return std::unexpected(refusal(std::string(kUnverified)));
  }
  // The list is read anew, and an entry with the removed path means that the registration
  // survived.
  for (const WorktreeListEntry& entry : VM_TRY(read_worktree_list(verified_in))) {
    if (same_path(entry.path, worktree.path))
      return std::unexpected(refusal(std::string(kUnverified)));
  }
  record_git_capability("git_branch_worktree_delete", "supported",
                        "Revalidated and removed the owning linked worktree without force, then "
                        "verified the worktree registration and captured branch ref are gone.");
  return *deleted;
}

}  // namespace vellumark
