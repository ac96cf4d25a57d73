/*
 * Merges one branch into another through git objects and a reference update instead of a checkout.
 * The plan is recomputed under the write lock and compared with the ids the caller confirmed; then
 * either the target commit is reused or a new one is written from a merged tree. The destination
 * moves to that commit as the last git change, so a failure before it leaves the branch where it
 * was.
 */
#include "history_actions/merge_into_branch.h"

#include <fmt/format.h>

#include "git_command/verbs/git_commit_tree.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "history_actions/merge_plan.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"

namespace vellumark {

Result<MergeResult> execute_merge_into_branch_work(const std::filesystem::path& path,
                                                   const std::string& destination,
                                                   const std::string& source,
                                                   const std::string& expected_head,
                                                   const std::string& expected_target,
                                                   contract::MergeMode mode) {
  using enum contract::MergeMode;
  // Checked before the lock because it needs nothing from the repository. Rebasing and merging
  // into the working tree are the modes turned away.
  if (mode != Default && mode != NoFastForward && mode != SquashMerge) {
    return std::unexpected(
        refusal("this merge strategy requires the destination to be checked out"));
  }
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  MergePlan plan = VM_TRY(plan_merge_into_branch_work(repository, destination, source));
  if (plan.head != expected_head || plan.target != expected_target) {
    return std::unexpected(
        AppError::stale("branch history changed; review the merge action again"));
  }
  // Conflicts need a working tree to be resolved in, so only the two kinds that can finish without
  // one go on.
  if (plan.kind != MergePlanKind::FastForward && plan.kind != MergePlanKind::MergeCommit) {
    return std::unexpected(
        refusal("the merge is already up to date or would conflict; check out the destination to "
                "resolve conflicts"));
  }
  const std::string reference = "refs/heads/" + destination;
  // Stands as it is for a fast-forward in Default mode: the destination simply moves to the target
  // and no commit is written.
  std::string commit = plan.target;
  // NoFastForward and SquashMerge write a commit even when a fast-forward would do.
  if (mode != Default || plan.kind != MergePlanKind::FastForward) {
    std::string tree = VM_TRY(write_merge_tree(repository, plan.head, plan.target));
    // plan.head is the destination's tip and comes first, so first-parent history follows the
    // destination. With tip A and target B a merge has parents A and B, a squash only A.
    std::vector<std::string> parents = {plan.head};
    if (mode != SquashMerge) parents.push_back(plan.target);
    std::string message = fmt::format(
        "{} {} into {}", mode == SquashMerge ? "Squash merge" : "Merge", source, destination);
    std::string printed =
        VM_TRY(run_history_action_git(repository, commit_tree_arguments(tree, parents, message)));
    // Standard output comes first in the combined text: its line is the id.
    commit =
        std::string(trim_unicode_space(std::string_view(printed).substr(0, printed.find('\n'))));
    // Keeps anything but a full id from reaching the reference update below.
    if (!is_full_object_id(commit)) {
      return std::unexpected(AppError::git_failed("unexpected Git commit-tree output"));
    }
  }
  // Git moves the destination only while it still holds the tip the plan saw.
  VM_TRY(run_history_action_git(repository, move_ref_arguments(reference, commit, plan.head)));
  // Comes after the move, so a refused move leaves no undo entry behind.
  record_ref_move_action(repository, reference, plan.head, commit, false,
                         fmt::format("Merge {} into {}", source, destination));
  MergeResult result;
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.commit = std::move(commit);
  result.output = fmt::format("Merged {} into {}", source, destination);
  return result;
}

}  // namespace vellumark
