/*
 * Adapts the commit search and the history page around a target commit to their work functions.
 * Both wrappers make a call context from the path and pass the generation and the pinned branches
 * as the last two arguments.
 */
#include "commands/history/history_search_commands.h"

#include "history/anchored_history.h"
#include "history/commit_search.h"
#include "history/history_records.h"

namespace vellumark {
namespace {

Result<CommitHistoryPage> query_anchored_commit_history(
    const CommandContext& context, const contract::QueryAnchoredCommitHistoryArguments& args) {
  std::optional<std::uint64_t> wanted = args.limit;
  return query_anchored_history(call_context_for(context, args.path), args.query, args.target,
                                wanted, args.generation, args.pinned_branches);
}

Result<CommitSearchResult> query_commit_search(const CommandContext& context,
                                               const contract::QueryCommitSearchArguments& args) {
  // args.query stands in the same place as in the anchored call above; args.search_query is a
  // separate value and must not be swapped with it.
  return search_commits(call_context_for(context, args.path), args.query, args.search_query,
                        args.include_body, args.generation, args.pinned_branches);
}

}  // namespace

std::vector<CommandHandler> history_search_commands() {
  using namespace contract;
  return {
      command(query_anchored_commit_history),
      command(query_commit_search),
  };
}

}  // namespace vellumark
