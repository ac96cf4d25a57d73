/*
 * Binds the commands that read and clear a repository's Git operation log and cancel a registered
 * operation directly to their work functions, listing the argument fields that each one takes, in
 * order.
 */
#include "commands/git_command/git_operation_log_commands.h"

#include "git_command/git_operation_registry.h"
#include "git_command/operation_log.h"
#include "git_command/operation_log_records.h"

namespace vellumark {

std::vector<CommandHandler> git_operation_log_commands() {
  using namespace contract;
  return {
      command(read_git_operation_log, &QueryGitOperationLogArguments::path),
      command(clear_repository_operation_log, &ClearGitOperationLogArguments::path),
      command(cancel_registered_git_operation, &CancelGitOperationArguments::path,
              &CancelGitOperationArguments::id),
  };
}

}  // namespace vellumark
