#include "commands/history/history_search_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "history/anchored_history.h"
#include "history/commit_search.h"

namespace vellumark {
namespace {

CommandOutcome query_anchored_commit_history(const CommandContext&,
                                             const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string query = VM_TRY(args.string("query"));
  std::string target = VM_TRY(args.string("target"));
  std::optional<std::size_t> limit = VM_TRY(args.optional_usize("limit"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  std::vector<std::string> pinned_branches = VM_TRY(args.string_list("pinnedBranches"));
  std::optional<std::uint64_t> wanted;
  if (limit) wanted = *limit;
  return reply_with(
      query_anchored_history(path, query, target, wanted, generation, pinned_branches),
      encode_commit_history_page);
}

CommandOutcome query_commit_search(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string query = VM_TRY(args.string("query"));
  std::string search_query = VM_TRY(args.string("searchQuery"));
  bool include_body = VM_TRY(args.boolean("includeBody"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  std::vector<std::string> pinned_branches = VM_TRY(args.string_list("pinnedBranches"));
  return reply_with(
      search_commits(path, query, search_query, include_body, generation, pinned_branches),
      encode_commit_search_result);
}

}  // namespace

std::vector<CommandHandler> history_search_commands() {
  return {
      {"query_anchored_commit_history", query_anchored_commit_history},
      {"query_commit_search", query_commit_search},
  };
}

}  // namespace vellumark
