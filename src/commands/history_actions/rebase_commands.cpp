/*
 * Registers the rebase commands: the current branch onto a target, another branch, a selection of
 * commits, and the dropping of one commit, each as plan and execute, plus the clean-up of stale
 * interactive rebase plan state. All are bound straight to work functions by their argument
 * fields, so this code only decides which fields reach which parameter.
 */
#include "commands/history_actions/rebase_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/drop_commit.h"
#include "history_actions/rebase_execution.h"
#include "history_actions/rebase_plan.h"
#include "history_actions/rebase_selection.h"
#include "history_actions/rewrite_records.h"
#include "history_actions/stale_state_cleanup.h"

namespace vellumark {

std::vector<CommandHandler> rebase_commands() {
  using namespace contract;
  // Each execute entry repeats its plan's fields in the same order and then adds the expected
  // state. For the three rebases that is expected_head and expected_target, with expected_branch
  // added for a selection. Dropping a commit has no target and takes expected_base instead. The
  // clean-up takes just the path.
  return {
      command(plan_rebase_work, &PlanRebaseArguments::path, &PlanRebaseArguments::target),
      command(execute_rebase_work, &ExecuteRebaseArguments::path, &ExecuteRebaseArguments::target,
              &ExecuteRebaseArguments::expected_head, &ExecuteRebaseArguments::expected_target),
      command(plan_rebase_branch_work, &PlanRebaseBranchArguments::path,
              &PlanRebaseBranchArguments::branch, &PlanRebaseBranchArguments::target),
      command(execute_rebase_branch_work, &ExecuteRebaseBranchArguments::path,
              &ExecuteRebaseBranchArguments::branch, &ExecuteRebaseBranchArguments::target,
              &ExecuteRebaseBranchArguments::expected_head,
              &ExecuteRebaseBranchArguments::expected_target),
      command(plan_rebase_selection_work, &PlanRebaseSelectionArguments::path,
              &PlanRebaseSelectionArguments::commits, &PlanRebaseSelectionArguments::target),
      command(execute_rebase_selection_work, &ExecuteRebaseSelectionArguments::path,
              &ExecuteRebaseSelectionArguments::commits, &ExecuteRebaseSelectionArguments::target,
              &ExecuteRebaseSelectionArguments::expected_head,
              &ExecuteRebaseSelectionArguments::expected_target,
              &ExecuteRebaseSelectionArguments::expected_branch),
      command(plan_drop_commit_work, &PlanDropCommitArguments::path,
              &PlanDropCommitArguments::commit),
      command(execute_drop_commit_work, &ExecuteDropCommitArguments::path,
              &ExecuteDropCommitArguments::commit, &ExecuteDropCommitArguments::expected_head,
              &ExecuteDropCommitArguments::expected_base),
      command(cleanup_stale_interactive_rebase_plan_state_work,
              &CleanupStaleInteractiveRebasePlanStateArguments::path),
  };
}

}  // namespace vellumark
