#include "commands/repository/read_backend_commands.h"

#include "libgit2/read_backend.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

ReadBackendStatus query_git_read_backend(const CommandContext&,
                                         const contract::QueryGitReadBackendArguments&) {
  return resolve_read_backend();
}

std::expected<ReadBackendStatus, std::string> configure_git_read_backend(
    const CommandContext&, const contract::ConfigureGitReadBackendArguments& args) {
  return set_force_git_cli_reads(args.force_git_cli);
}

}  // namespace

std::vector<CommandHandler> read_backend_commands() {
  return {
      command(query_git_read_backend),
      command(configure_git_read_backend),
  };
}

}  // namespace vellumark
