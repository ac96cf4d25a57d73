#include "commands/references/reference_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "references/reference_listing.h"
#include "references/reference_records.h"

namespace vellumark {
namespace {

CommandOutcome query_repository_references(const CommandContext&,
                                           const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string query = VM_TRY(args.string("query"));
  return reply_with(query_repository_references_work(path, query), reference_query_result_to_json);
}

}  // namespace

std::vector<CommandHandler> reference_commands() {
  return {
      {"query_repository_references", query_repository_references},
  };
}

}  // namespace vellumark
