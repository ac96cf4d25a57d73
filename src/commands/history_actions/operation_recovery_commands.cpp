/*
 * Registers the plan and the execution of an operation recovery. The plan is bound directly by its
 * path, while the execution needs a wrapper, because the expected state has to be converted and an
 * optional flag given a default.
 */
#include "commands/history_actions/operation_recovery_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/recovery_execution.h"
#include "history_actions/recovery_plan.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

RepositoryState snapshot_state(contract::RepositoryState state) {
  // The two enums are matched by name and not cast, so their numeric values may differ. Without a
  // default label, the compiler can warn when a state is added to the contract but not here.
  switch (state) {
    case contract::RepositoryState::Clean:
      return RepositoryState::Clean;
    case contract::RepositoryState::Conflict:
      return RepositoryState::Conflict;
    case contract::RepositoryState::Merge:
      return RepositoryState::Merge;
    case contract::RepositoryState::Rebase:
      return RepositoryState::Rebase;
    case contract::RepositoryState::CherryPick:
      return RepositoryState::CherryPick;
    case contract::RepositoryState::Revert:
      return RepositoryState::Revert;
    case contract::RepositoryState::Bisect:
      return RepositoryState::Bisect;
  }
  // Reached only by a value outside the listed states.
  return RepositoryState::Clean;
}

Result<RepositoryActionResult> execute_operation_recovery(
    const CommandContext&, const contract::ExecuteOperationRecoveryArguments& args) {
  // An absent skip_hooks counts as false.
  return execute_operation_recovery_work(args.path, snapshot_state(args.expected_state),
                                         args.action, args.skip_hooks.value_or(false));
}

}  // namespace

std::vector<CommandHandler> operation_recovery_commands() {
  using namespace contract;
  return {command(plan_operation_recovery_work, &PlanOperationRecoveryArguments::path),
          command(execute_operation_recovery)};
}

}  // namespace vellumark
