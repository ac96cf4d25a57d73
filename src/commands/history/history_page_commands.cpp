/*
 * Adapts the commit history command to the page query, handing on the query, cursor, limit,
 * generation and pinned branches.
 */
#include "commands/history/history_page_commands.h"

#include "history/history_page_query.h"
#include "history/history_records.h"

namespace vellumark {
namespace {

Result<CommitHistoryPage> query_commit_history(const CommandContext& context,
                                               const contract::QueryCommitHistoryArguments& args) {
  // Converts the limit to the optional 64-bit count that the query is called with.
  std::optional<std::uint64_t> wanted = args.limit;
  return query_history_page(call_context_for(context, args.path), args.query, args.cursor, wanted,
                            args.generation, args.pinned_branches);
}

}  // namespace

std::vector<CommandHandler> history_page_commands() {
  return {
      command(query_commit_history),
  };
}

}  // namespace vellumark
