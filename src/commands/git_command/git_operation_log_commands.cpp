#include "commands/git_command/git_operation_log_commands.h"

#include "git_command/git_operation_registry.h"
#include "git_command/operation_log.h"
#include "git_command/operation_log_records.h"

namespace vellumark {
namespace {

std::vector<GitOperationLogEntry> query_git_operation_log(
    const CommandContext&, const contract::QueryGitOperationLogArguments& args) {
  return read_git_operation_log(args.path);
}

std::expected<void, std::string> clear_git_operation_log(
    const CommandContext&, const contract::ClearGitOperationLogArguments& args) {
  return clear_repository_operation_log(args.path);
}

bool cancel_git_operation(const CommandContext&,
                          const contract::CancelGitOperationArguments& args) {
  return cancel_registered_git_operation(args.path, args.id);
}

}  // namespace

std::vector<CommandHandler> git_operation_log_commands() {
  return {
      command(query_git_operation_log),
      command(clear_git_operation_log),
      command(cancel_git_operation),
  };
}

}  // namespace vellumark
