#include "commands/history_actions/interactive_rebase_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/interactive_rebase_action.h"
#include "history_actions/interactive_rebase_records.h"
#include "history_actions/interactive_rebase_todo.h"

namespace vellumark {
namespace {

// The path's overload of the plan, chosen here (the other takes an inspected snapshot).
Result<InteractiveRebaseTodoPlan> plan_interactive_rebase_todo(
    const CommandContext&, const contract::PlanInteractiveRebaseTodoArguments& args) {
  return plan_interactive_rebase_todo_checked(args.path, args.base);
}

}  // namespace

std::vector<CommandHandler> interactive_rebase_commands() {
  using namespace contract;
  return {
      command(plan_interactive_rebase_action_work, &PlanInteractiveRebaseActionArguments::path,
              &PlanInteractiveRebaseActionArguments::commits,
              &PlanInteractiveRebaseActionArguments::action),
      command(execute_interactive_rebase_action_work,
              &ExecuteInteractiveRebaseActionArguments::path,
              &ExecuteInteractiveRebaseActionArguments::commits,
              &ExecuteInteractiveRebaseActionArguments::action,
              &ExecuteInteractiveRebaseActionArguments::expected_head,
              &ExecuteInteractiveRebaseActionArguments::expected_base),
      command(plan_interactive_rebase_todo),
      command(execute_interactive_rebase_todo_work, &ExecuteInteractiveRebaseTodoArguments::path,
              &ExecuteInteractiveRebaseTodoArguments::base,
              &ExecuteInteractiveRebaseTodoArguments::expected_head,
              &ExecuteInteractiveRebaseTodoArguments::items),
  };
}

}  // namespace vellumark
