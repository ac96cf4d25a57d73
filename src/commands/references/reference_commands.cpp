/*
 * Registers the reference query, whose handler joins the request's path to the command context.
 */
#include "commands/references/reference_commands.h"

#include "references/reference_listing.h"
#include "references/reference_records.h"

namespace vellumark {
namespace {

Result<ReferenceQueryResult> query_repository_references(
    const CommandContext& context, const contract::QueryRepositoryReferencesArguments& args) {
  // The path travels inside the call context, so only the query is passed separately.
  return query_repository_references_work(call_context_for(context, args.path), args.query);
}

}  // namespace

std::vector<CommandHandler> reference_commands() {
  return {
      command(query_repository_references),
  };
}

}  // namespace vellumark
