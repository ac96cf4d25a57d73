#include "commands/history/history_search_commands.h"

#include "history/anchored_history.h"
#include "history/commit_search.h"
#include "history/history_records.h"

namespace vellumark {
namespace {

Result<CommitHistoryPage> query_anchored_commit_history(
    const CommandContext&, const contract::QueryAnchoredCommitHistoryArguments& args) {
  std::optional<std::uint64_t> wanted = args.limit;
  return query_anchored_history(args.path, args.query, args.target, wanted, args.generation,
                                args.pinned_branches);
}

}  // namespace

std::vector<CommandHandler> history_search_commands() {
  using namespace contract;
  return {
      command(query_anchored_commit_history),
      command(search_commits, &QueryCommitSearchArguments::path, &QueryCommitSearchArguments::query,
              &QueryCommitSearchArguments::search_query, &QueryCommitSearchArguments::include_body,
              &QueryCommitSearchArguments::generation,
              &QueryCommitSearchArguments::pinned_branches),
  };
}

}  // namespace vellumark
