#include "commands/history_actions/interactive_rebase_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/interactive_rebase_action.h"
#include "history_actions/interactive_rebase_records.h"
#include "history_actions/interactive_rebase_todo.h"

namespace vellumark {
namespace {

Result<InteractiveRebaseActionPlan> plan_interactive_rebase_action(
    const CommandContext&, const contract::PlanInteractiveRebaseActionArguments& args) {
  return plan_interactive_rebase_action_work(args.path, args.commits, args.action);
}

Result<HistoryActionResult> execute_interactive_rebase_action(
    const CommandContext&, const contract::ExecuteInteractiveRebaseActionArguments& args) {
  return execute_interactive_rebase_action_work(args.path, args.commits, args.action,
                                                args.expected_head, args.expected_base);
}

Result<InteractiveRebaseTodoPlan> plan_interactive_rebase_todo(
    const CommandContext&, const contract::PlanInteractiveRebaseTodoArguments& args) {
  return plan_interactive_rebase_todo_checked(args.path, args.base);
}

Result<HistoryActionResult> execute_interactive_rebase_todo(
    const CommandContext&, const contract::ExecuteInteractiveRebaseTodoArguments& args) {
  return execute_interactive_rebase_todo_work(args.path, args.base, args.expected_head, args.items);
}

}  // namespace

std::vector<CommandHandler> interactive_rebase_commands() {
  return {
      command(plan_interactive_rebase_action),
      command(execute_interactive_rebase_action),
      command(plan_interactive_rebase_todo),
      command(execute_interactive_rebase_todo),
  };
}

}  // namespace vellumark
