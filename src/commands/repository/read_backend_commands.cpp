#include "commands/repository/read_backend_commands.h"

#include "libgit2/read_backend.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

ReadBackendStatus query_git_read_backend(const CommandContext&,
                                         const contract::QueryGitReadBackendArguments&) {
  return resolve_read_backend();
}

}  // namespace

std::vector<CommandHandler> read_backend_commands() {
  using namespace contract;
  return {
      command(query_git_read_backend),
      command(set_force_git_cli_reads, &ConfigureGitReadBackendArguments::force_git_cli),
  };
}

}  // namespace vellumark
