/*
 * Carries out a merge the user has confirmed, after proving that the repository still looks as it
 * did then. execute_merge_work takes the write lock, inspects the repository, recomputes the plan
 * and compares HEAD and target with the expected ids, then passes one MergeContext to the function
 * for the chosen mode. Ordinary merges and merges into the working tree are run here, and the
 * rebase and squash modes are handed on. Both local paths inspect the repository again after git
 * has run, so the result describes the new state.
 */
#include "history_actions/merge_execution.h"

#include <fmt/format.h>

#include "git_command/verbs/git_merge.h"
#include "history_actions/history_action_git.h"
#include "history_actions/merge_plan.h"
#include "history_actions/merge_rewrites.h"
#include "history_actions/merge_texts.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

// A merge that may stop at conflicts: stopped in git's merge state it is done all the same.
Result<std::string> run_merge_allowing_conflicts(const MergeContext& merge,
                                                 const GitArguments& arguments) {
  GitRun run = repository_run(merge.repository, arguments);
  GitOutput output = VM_TRY(run_history_action(std::move(run)));
  std::string combined = combine_git_output(output);
  if (output.succeeded()) return combined;
  // A failing exit does not tell a stop at conflicts from any other failure, so the repository is
  // read again. Only git's merge state turns the failure into a result; otherwise the original
  // output becomes the error.
  RepositorySnapshot after = VM_TRY(inspect_repository_retrying(merge.repository));
  if (after.repository_state == RepositoryState::Merge) return combined;
  return std::unexpected(git_failure(output));
}

// "default" and "noFastForward": the move or the merge commit, recorded once git is done.
Result<MergeResult> merge_by_kind(const MergeContext& merge, bool fast_forward_allowed) {
  const MergePlan& plan = merge.plan;
  // Built before git runs, from the snapshot taken before the merge. A true fast-forward makes no
  // commit and leaves the message unused.
  const std::string message =
      build_merge_commit_message(merge.before, merge.source_name, plan.target);
  std::string output;
  switch (plan.kind) {
    case MergePlanKind::AlreadyUpToDate:
      return std::unexpected(refusal(std::string(kAlreadyMergedRefusal)));
    case MergePlanKind::FastForward:
      // The plan says a fast-forward is possible, and the mode decides whether to use it: Default
      // moves HEAD to the target, NoFastForward makes a merge commit with the same target.
      output = VM_TRY(run_history_action_git(
          merge.repository, fast_forward_allowed ? merge_fast_forward_arguments(plan.target)
                                                 : merge_commit_arguments(message, plan.target)));
      break;
    case MergePlanKind::MergeCommit:
      output = VM_TRY(
          run_history_action_git(merge.repository, merge_commit_arguments(message, plan.target)));
      break;
    // An expected conflict takes the tolerant run, so that a merge stopped for the user to resolve
    // comes back as a result and not as an error.
    case MergePlanKind::Conflict:
      output =
          VM_TRY(run_merge_allowing_conflicts(merge, merge_commit_arguments(message, plan.target)));
      break;
  }
  MergeResult result;
  result.repository = VM_TRY(inspect_repository_retrying(merge.repository));
  result.commit = VM_TRY(read_head_commit(result.repository.path));
  // A merge stopped at conflicts has not moved HEAD: the state is not Clean, no undo entry is
  // made, and result.commit is still the old HEAD. After a finished merge the entry spans
  // plan.head to the new commit.
  if (result.repository.repository_state == RepositoryState::Clean) {
    record_ref_move_action(result.repository.path, merge.head_ref, plan.head, result.commit, true,
                           "Merge " + merge.source_name);
  }
  result.output = std::move(output);
  return result;
}

// The target's changes staged in the working tree; HEAD stays, so there is nothing to undo.
Result<MergeResult> merge_into_working_tree(const MergeContext& merge) {
  const MergePlan& plan = merge.plan;
  if (plan.kind == MergePlanKind::AlreadyUpToDate) {
    return std::unexpected(refusal(std::string(kAlreadyMergedRefusal)));
  }
  // A squash merge records no MERGE_HEAD, so a conflict in it would not show up as a merge in
  // progress that can be continued or aborted.
  if (plan.kind == MergePlanKind::Conflict) {
    return std::unexpected(
        refusal("into working tree is not available for branches that are expected to conflict"));
  }
  // Fast-forward and merge-commit plans both come here, as a squash stages the combined changes in
  // either case and commits nothing. The commit read below is therefore the same HEAD as before.
  std::string output =
      VM_TRY(run_history_action_git(merge.repository, merge_squash_arguments(plan.target)));
  MergeResult result;
  result.repository = VM_TRY(inspect_repository_retrying(merge.repository));
  result.commit = VM_TRY(read_head_commit(result.repository.path));
  // Records an entry that only explains why undo is not available, with the source name in its
  // text.
  record_blocked_merge_action(
      result.repository.path,
      fmt::format("Cannot undo Into working tree for {} yet; commit, stash, or discard the "
                  "applied changes manually.",
                  merge.source_name));
  result.output = std::move(output);
  return result;
}

}  // namespace

Result<MergeResult> execute_merge_work(const std::filesystem::path& path, const std::string& target,
                                       const std::string& source_name,
                                       const std::string& expected_head,
                                       const std::string& expected_target,
                                       contract::MergeMode mode) {
  // Held for the whole function, so the inspection, the checks and the merge all run under one
  // lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  MergeContext merge;
  merge.before = VM_TRY(inspect_repository_retrying(path));
  merge.repository = merge.before.path;
  // Tests HEAD early, before the plan is computed for a state the caller did not confirm.
  if (VM_TRY(read_head_commit(merge.repository)) != expected_head) {
    return std::unexpected(AppError::stale("HEAD changed; review the merge action again"));
  }
  merge.plan = VM_TRY(plan_merge_work(merge.repository, target));
  // Compares the ids the plan itself was made from. If the target branch moved from X to Y since
  // the user confirmed, plan.target is Y while expected_target is X, and the merge is refused as
  // stale.
  if (merge.plan.head != expected_head || merge.plan.target != expected_target) {
    return std::unexpected(
        AppError::stale("repository history changed; review the merge action again"));
  }
  if (!merge.plan.dirty_paths.empty()) {
    return std::unexpected(refusal("merge requires a clean working tree"));
  }
  merge.source_name = source_name;
  // Taken from the snapshot read before the merge, so the undo entry names the reference HEAD
  // stood on at that time.
  merge.head_ref = head_ref_name(merge.before);
  switch (mode) {
    case contract::MergeMode::Default:
      return merge_by_kind(merge, true);
    case contract::MergeMode::NoFastForward:
      return merge_by_kind(merge, false);
    case contract::MergeMode::IntoWorkingTree:
      return merge_into_working_tree(merge);
    case contract::MergeMode::RebaseAndMerge:
      return execute_rebase_and_merge(merge);
    case contract::MergeMode::SquashMerge:
      return execute_squash_merge(merge);
  }
  // Reached only for a mode value outside the cases above, each of which returns.
  return std::unexpected(refusal("unknown merge mode"));
}

}  // namespace vellumark
