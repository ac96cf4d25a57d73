#include "commands/references/reference_commands.h"

#include "lib/credential_guidance.h"
#include "lib/try.h"
#include "references/reference_listing.h"
#include "references/reference_records.h"

namespace vellumark {
namespace {

CommandOutcome query_repository_references(const CommandContext&,
                                           const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string query = VM_TRY(args.string("query"));
  Result<ReferenceQueryResult> result = query_repository_references_work(path, query);
  if (!result) return std::unexpected(app_error_to_ui_message(result.error()));
  CommandOutcome encoded = reference_query_result_to_json(*result);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

}  // namespace

std::vector<CommandHandler> reference_commands() {
  return {
      {"query_repository_references", query_repository_references},
  };
}

}  // namespace vellumark
