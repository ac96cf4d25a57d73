/*
 * Registers the query for the backend that serves Git reads and the switch that forces those reads
 * through the Git command line.
 */
#include "commands/repository/read_backend_commands.h"

#include "libgit2/read_backend.h"
#include "repository/repository_records.h"

namespace vellumark {

std::vector<CommandHandler> read_backend_commands() {
  using namespace contract;
  return {
      command<QueryGitReadBackendArguments>(resolve_read_backend),
      command(set_force_git_cli_reads, &ConfigureGitReadBackendArguments::force_git_cli),
  };
}

}  // namespace vellumark
