#include "commands/history_actions/merge_action_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/fast_forward.h"
#include "history_actions/merge_execution.h"
#include "history_actions/merge_into_branch.h"
#include "history_actions/merge_plan.h"

namespace vellumark {
namespace {

Result<FastForwardPlan> plan_fast_forward(const CommandContext&,
                                          const contract::PlanFastForwardArguments& args) {
  return plan_fast_forward_work(args.path, args.target);
}

Result<HistoryActionResult> execute_fast_forward(
    const CommandContext&, const contract::ExecuteFastForwardArguments& args) {
  return execute_fast_forward_work(args.path, args.target, args.expected_head,
                                   args.expected_target);
}

Result<MergePlan> plan_merge(const CommandContext&, const contract::PlanMergeArguments& args) {
  return plan_merge_work(args.path, args.target);
}

Result<MergePlan> plan_merge_into_branch(const CommandContext&,
                                         const contract::PlanMergeIntoBranchArguments& args) {
  return plan_merge_into_branch_work(args.path, args.destination, args.source);
}

Result<MergeResult> execute_merge(const CommandContext&,
                                  const contract::ExecuteMergeArguments& args) {
  return execute_merge_work(args.path, args.target, args.source_name, args.expected_head,
                            args.expected_target, args.mode);
}

Result<MergeResult> execute_merge_into_branch(
    const CommandContext&, const contract::ExecuteMergeIntoBranchArguments& args) {
  return execute_merge_into_branch_work(args.path, args.destination, args.source,
                                        args.expected_head, args.expected_target, args.mode);
}

}  // namespace

std::vector<CommandHandler> merge_action_commands() {
  return {
      command(plan_fast_forward), command(execute_fast_forward),
      command(plan_merge),        command(plan_merge_into_branch),
      command(execute_merge),     command(execute_merge_into_branch),
  };
}

}  // namespace vellumark
