#include "commands/history_actions/history_action_commands.h"

#include "history_actions/cherry_pick_selection.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/pick_execution.h"
#include "history_actions/pick_plan.h"
#include "history_actions/reset_action.h"
#include "history_actions/undo_redo.h"

namespace vellumark {
namespace {

Result<ResetPlan> plan_reset(const CommandContext&, const contract::PlanResetArguments& args) {
  return plan_reset_preview(args.path, args.target);
}

Result<HistoryActionResult> execute_reset(const CommandContext&,
                                          const contract::ExecuteResetArguments& args) {
  return execute_reset_work(args.path, args.target, args.expected_head, args.mode,
                            args.expected_worktree);
}

Result<RevertPlan> plan_revert(const CommandContext&, const contract::PlanRevertArguments& args) {
  return plan_revert_preview(args.path, args.commit, args.mainline);
}

Result<CherryPickPlan> plan_cherry_pick(const CommandContext&,
                                        const contract::PlanCherryPickArguments& args) {
  return plan_cherry_pick_preview(args.path, args.commit, args.mainline);
}

Result<HistoryActionResult> execute_revert(const CommandContext&,
                                           const contract::ExecuteRevertArguments& args) {
  return execute_pick_work<PickAction::Revert>(args.path, args.commit, args.expected_head,
                                               args.mainline);
}

Result<HistoryActionResult> execute_cherry_pick(const CommandContext&,
                                                const contract::ExecuteCherryPickArguments& args) {
  return execute_pick_work<PickAction::CherryPick>(args.path, args.commit, args.expected_head,
                                                   args.mainline);
}

Result<CherryPickSelectionPlan> plan_cherry_pick_selection(
    const CommandContext&, const contract::PlanCherryPickSelectionArguments& args) {
  return plan_cherry_pick_selection_work(args.path, args.commits);
}

Result<HistoryActionResult> execute_cherry_pick_selection(
    const CommandContext&, const contract::ExecuteCherryPickSelectionArguments& args) {
  return execute_cherry_pick_selection_work(args.path, args.commits, args.expected_head);
}

Result<UndoRedoResult> execute_undo_action(const CommandContext&,
                                           const contract::ExecuteUndoActionArguments& args) {
  return undo_redo_app_action(args.path, UndoDirection::Undo);
}

Result<UndoRedoResult> execute_redo_action(const CommandContext&,
                                           const contract::ExecuteRedoActionArguments& args) {
  return undo_redo_app_action(args.path, UndoDirection::Redo);
}

}  // namespace

std::vector<CommandHandler> history_action_commands() {
  return {
      command(plan_reset),
      command(execute_reset),
      command(plan_revert),
      command(plan_cherry_pick),
      command(execute_revert),
      command(execute_cherry_pick),
      command(plan_cherry_pick_selection),
      command(execute_cherry_pick_selection),
      command(execute_undo_action),
      command(execute_redo_action),
  };
}

}  // namespace vellumark
