#include "commands/git_command/git_operation_log_commands.h"

#include "errors/try.h"
#include "git_command/git_operation_registry.h"
#include "git_command/operation_log.h"

namespace vellumark {
namespace {

CommandOutcome query_git_operation_log(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  return serialize_operation_log_entries(read_git_operation_log(path));
}

CommandOutcome clear_git_operation_log(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  VM_TRY(clear_repository_operation_log(path));
  return "null";
}

CommandOutcome cancel_git_operation(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::uint64_t id = VM_TRY(args.u64("id"));
  return cancel_registered_git_operation(path, id) ? "true" : "false";
}

}  // namespace

std::vector<CommandHandler> git_operation_log_commands() {
  return {
      {"query_git_operation_log", query_git_operation_log},
      {"clear_git_operation_log", clear_git_operation_log},
      {"cancel_git_operation", cancel_git_operation},
  };
}

}  // namespace vellumark
