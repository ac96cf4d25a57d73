/*
 * Registers the reset, revert and cherry-pick commands as pairs of plan and execute, followed by
 * undo and redo. The planned actions are bound straight to work functions with a list of argument
 * fields, and each execute entry also takes the head that the caller expects. Undo and redo go
 * through small wrappers instead.
 */
#include "commands/history_actions/history_action_commands.h"

#include "history_actions/cherry_pick_selection.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/pick_execution.h"
#include "history_actions/pick_plan.h"
#include "history_actions/reset_action.h"
#include "history_actions/undo_redo.h"

namespace vellumark {
namespace {

// One work function for both directions; each command gives its own.
Result<UndoRedoResult> execute_undo_action(const CommandContext&,
                                           const contract::ExecuteUndoActionArguments& args) {
  // The direction is a constant and not an argument field, so no member pointer could supply it;
  // hence the wrapper.
  return undo_redo_app_action(args.path, UndoDirection::Undo);
}

Result<UndoRedoResult> execute_redo_action(const CommandContext&,
                                           const contract::ExecuteRedoActionArguments& args) {
  return undo_redo_app_action(args.path, UndoDirection::Redo);
}

}  // namespace

std::vector<CommandHandler> history_action_commands() {
  using namespace contract;
  // The member pointers follow the order of the work function's parameters. Revert and cherry-pick
  // execute one template, told apart only by its PickAction, and there the mainline comes after
  // expected_head, while in the plans it follows the commit directly.
  return {
      command(plan_reset_preview, &PlanResetArguments::path, &PlanResetArguments::target),
      command(execute_reset_work, &ExecuteResetArguments::path, &ExecuteResetArguments::target,
              &ExecuteResetArguments::expected_head, &ExecuteResetArguments::mode,
              &ExecuteResetArguments::expected_worktree),
      command(plan_revert_preview, &PlanRevertArguments::path, &PlanRevertArguments::commit,
              &PlanRevertArguments::mainline),
      command(plan_cherry_pick_preview, &PlanCherryPickArguments::path,
              &PlanCherryPickArguments::commit, &PlanCherryPickArguments::mainline),
      command(execute_pick_work<PickAction::Revert>, &ExecuteRevertArguments::path,
              &ExecuteRevertArguments::commit, &ExecuteRevertArguments::expected_head,
              &ExecuteRevertArguments::mainline),
      command(execute_pick_work<PickAction::CherryPick>, &ExecuteCherryPickArguments::path,
              &ExecuteCherryPickArguments::commit, &ExecuteCherryPickArguments::expected_head,
              &ExecuteCherryPickArguments::mainline),
      command(plan_cherry_pick_selection_work, &PlanCherryPickSelectionArguments::path,
              &PlanCherryPickSelectionArguments::commits),
      command(execute_cherry_pick_selection_work, &ExecuteCherryPickSelectionArguments::path,
              &ExecuteCherryPickSelectionArguments::commits,
              &ExecuteCherryPickSelectionArguments::expected_head),
      command(execute_undo_action),
      command(execute_redo_action),
  };
}

}  // namespace vellumark
