#include "commands/repository/read_backend_commands.h"

#include "errors/try.h"
#include "libgit2/read_backend.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

CommandOutcome query_git_read_backend(const CommandContext&, const records::ArgumentReader&) {
  return encode_read_backend_status(resolve_read_backend());
}

CommandOutcome configure_git_read_backend(const CommandContext&,
                                          const records::ArgumentReader& args) {
  bool force_git_cli = VM_TRY(args.boolean("forceGitCli"));
  ReadBackendStatus status = VM_TRY(set_force_git_cli_reads(force_git_cli));
  return encode_read_backend_status(status);
}

}  // namespace

std::vector<CommandHandler> read_backend_commands() {
  return {
      {"query_git_read_backend", query_git_read_backend},
      {"configure_git_read_backend", configure_git_read_backend},
  };
}

}  // namespace vellumark
