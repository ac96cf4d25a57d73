/*
 * Registers fast-forward, merge and merge into another branch, each as a plan and an execute
 * command bound straight to its work function. The plans take only the path and the refs involved;
 * the execute commands add the expected head and the expected target.
 */
#include "commands/history_actions/merge_action_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/fast_forward.h"
#include "history_actions/merge_execution.h"
#include "history_actions/merge_into_branch.h"
#include "history_actions/merge_plan.h"

namespace vellumark {

std::vector<CommandHandler> merge_action_commands() {
  using namespace contract;
  // Order matters in these lists: the merge into a branch names the destination before the source,
  // in plan and execute alike, so swapping the two would reverse the merge. The plain merge passes
  // source_name as a value of its own beside the target.
  return {
      command(plan_fast_forward_work, &PlanFastForwardArguments::path,
              &PlanFastForwardArguments::target),
      command(execute_fast_forward_work, &ExecuteFastForwardArguments::path,
              &ExecuteFastForwardArguments::target, &ExecuteFastForwardArguments::expected_head,
              &ExecuteFastForwardArguments::expected_target),
      command(plan_merge_work, &PlanMergeArguments::path, &PlanMergeArguments::target),
      command(plan_merge_into_branch_work, &PlanMergeIntoBranchArguments::path,
              &PlanMergeIntoBranchArguments::destination, &PlanMergeIntoBranchArguments::source),
      command(execute_merge_work, &ExecuteMergeArguments::path, &ExecuteMergeArguments::target,
              &ExecuteMergeArguments::source_name, &ExecuteMergeArguments::expected_head,
              &ExecuteMergeArguments::expected_target, &ExecuteMergeArguments::mode),
      command(execute_merge_into_branch_work, &ExecuteMergeIntoBranchArguments::path,
              &ExecuteMergeIntoBranchArguments::destination,
              &ExecuteMergeIntoBranchArguments::source,
              &ExecuteMergeIntoBranchArguments::expected_head,
              &ExecuteMergeIntoBranchArguments::expected_target,
              &ExecuteMergeIntoBranchArguments::mode),
  };
}

}  // namespace vellumark
