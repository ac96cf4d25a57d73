/*
 * Creates, force-moves and renames local branches by running git under the repository write lock.
 * Each operation first takes a snapshot through ensure_branch_switch_allowed, whose path the later
 * calls use, then acquires the lock, then checks names and resolves revisions to object ids; a ref
 * changes only after all of that has succeeded. Creation and reset pass those ids on to the undo
 * recording once git has finished. Each operation ends with a new inspection, so the caller
 * receives the state after the change and not the first snapshot.
 */
#include "branch_actions/actions/branch_creation.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/visible_names.h"
#include "git_command/verbs/git_branch.h"
#include "git_command/verbs/git_switch.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

using branch_actions::refusal;

std::string branch_ref(const std::string& branch) { return "refs/heads/" + branch; }

// A head that is neither on a branch nor detached gives none. None compares unequal to every
// resolved commit, so create_branch_work then makes the branch without switching to it.
std::optional<std::string> head_commit(const RepositoryHead& head) {
  if (const auto* branch = std::get_if<BranchHead>(&head)) return branch->commit;
  if (const auto* detached = std::get_if<DetachedHead>(&head)) return detached->commit;
  return std::nullopt;
}

// An error from the lookup itself is passed on, so a failed read is not taken for a free name.
Result<void> ensure_no_branch(const std::filesystem::path& repository, const std::string& branch) {
  if (VM_TRY(branch_actions::resolve_optional_revision(repository, branch_ref(branch)))) {
    return std::unexpected(refusal(fmt::format("local branch `{}` already exists", branch)));
  }
  return {};
}

}  // namespace

Result<BranchCheckoutResult> create_branch_work(const std::filesystem::path& path,
                                                const std::string& branch,
                                                const std::string& start_point) {
  RepositorySnapshot before = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = before.path;
  // The lock object stays in scope until the function returns, so the name checks, the git command
  // and the undo record all happen while it is held.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  VM_TRY(require_visible_name(branch, "the branch name"));
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  VM_TRY(ensure_no_branch(repository, branch));
  std::string commit = VM_TRY(branch_actions::resolve_commit_oid(repository, start_point));
  // Commits are compared, not names. With HEAD on commit A and a start point that resolves to A,
  // switching leaves the same commit checked out; with a start point that resolves to B, only the
  // ref is made and HEAD stays where it was.
  const bool switching = head_commit(before.head) == commit;
  std::string output = VM_TRY(branch_actions::run_logged_git_text(
      repository, switching ? switch_create_arguments(branch, commit)
                            : branch_create_arguments(branch, commit)));
  // Read back from the repository, so that the undo entry names the tip the branch really has.
  std::string created = VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  // Switching moves HEAD as well, so its undo entry also takes the snapshot from before; a plain
  // creation has only the new ref to record.
  if (switching) {
    record_branch_creation_action(repository, branch, created, before);
  } else {
    record_ref_creation_action(repository, branch_ref(branch), created, "Create branch " + branch);
  }
  return BranchCheckoutResult{VM_TRY(inspect_repository_retrying(repository)), false, output};
}

Result<RepositorySnapshot> reset_existing_branch_work(const std::filesystem::path& path,
                                                      const std::string& branch,
                                                      const std::string& start_point) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  // The old tip has to be read before the force: undo needs it, and afterwards the branch no
  // longer names it.
  std::string previous = VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  std::string target = VM_TRY(branch_actions::resolve_commit_oid(repository, start_point));
  VM_TRY(branch_actions::run_logged_git_text(repository, branch_force_arguments(branch, target)));
  record_ref_move_action(repository, branch_ref(branch), previous, target, false,
                         "Reset branch " + branch);
  return inspect_repository_retrying(repository);
}

Result<RepositorySnapshot> rename_branch_work(const std::filesystem::path& path,
                                              const std::string& branch,
                                              const std::string& new_branch,
                                              const std::string& expected_target) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  // Only the new name must pass the visibility check. The old name skips it, so a branch that
  // already has a name this check would refuse can still be renamed.
  VM_TRY(require_visible_name(new_branch, "the new branch name"));
  VM_TRY(branch_actions::check_branch_name(repository, new_branch));
  // Without this test an unchanged name would reach ensure_no_branch, which would find the branch
  // itself and report that it already exists.
  if (branch == new_branch) return std::unexpected(refusal("the new branch name is unchanged"));
  std::string target = VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  // If the interface showed the branch at A and a commit has since moved it to B, the rename is
  // refused as stale.
  if (target != expected_target) {
    return std::unexpected(AppError::stale(
        fmt::format("branch `{}` changed; review the rename action again", branch)));
  }
  VM_TRY(ensure_no_branch(repository, new_branch));
  VM_TRY(
      branch_actions::run_logged_git_text(repository, branch_rename_arguments(branch, new_branch)));
  return inspect_repository_retrying(repository);
}

}  // namespace vellumark
