#include "commands/history_actions/rebase_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/drop_commit.h"
#include "history_actions/rebase_execution.h"
#include "history_actions/rebase_plan.h"
#include "history_actions/rebase_selection.h"
#include "history_actions/rewrite_records.h"
#include "history_actions/stale_state_cleanup.h"

namespace vellumark {
namespace {

Result<RebasePlan> plan_rebase(const CommandContext&, const contract::PlanRebaseArguments& args) {
  return plan_rebase_work(args.path, args.target);
}

Result<HistoryActionResult> execute_rebase(const CommandContext&,
                                           const contract::ExecuteRebaseArguments& args) {
  return execute_rebase_work(args.path, args.target, args.expected_head, args.expected_target);
}

Result<RebasePlan> plan_rebase_branch(const CommandContext&,
                                      const contract::PlanRebaseBranchArguments& args) {
  return plan_rebase_branch_work(args.path, args.branch, args.target);
}

Result<HistoryActionResult> execute_rebase_branch(
    const CommandContext&, const contract::ExecuteRebaseBranchArguments& args) {
  return execute_rebase_branch_work(args.path, args.branch, args.target, args.expected_head,
                                    args.expected_target);
}

Result<RebasePlan> plan_rebase_selection(const CommandContext&,
                                         const contract::PlanRebaseSelectionArguments& args) {
  return plan_rebase_selection_work(args.path, args.commits, args.target);
}

Result<HistoryActionResult> execute_rebase_selection(
    const CommandContext&, const contract::ExecuteRebaseSelectionArguments& args) {
  return execute_rebase_selection_work(args.path, args.commits, args.target, args.expected_head,
                                       args.expected_target, args.expected_branch);
}

Result<DropCommitPlan> plan_drop_commit(const CommandContext&,
                                        const contract::PlanDropCommitArguments& args) {
  return plan_drop_commit_work(args.path, args.commit);
}

Result<HistoryActionResult> execute_drop_commit(const CommandContext&,
                                                const contract::ExecuteDropCommitArguments& args) {
  return execute_drop_commit_work(args.path, args.commit, args.expected_head, args.expected_base);
}

Result<void> cleanup_stale_interactive_rebase_plan_state(
    const CommandContext&, const contract::CleanupStaleInteractiveRebasePlanStateArguments& args) {
  return cleanup_stale_interactive_rebase_plan_state_work(args.path);
}

}  // namespace

std::vector<CommandHandler> rebase_commands() {
  return {
      command(plan_rebase),
      command(execute_rebase),
      command(plan_rebase_branch),
      command(execute_rebase_branch),
      command(plan_rebase_selection),
      command(execute_rebase_selection),
      command(plan_drop_commit),
      command(execute_drop_commit),
      command(cleanup_stale_interactive_rebase_plan_state),
  };
}

}  // namespace vellumark
