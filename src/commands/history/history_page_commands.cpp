#include "commands/history/history_page_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "history/history_page_query.h"

namespace vellumark {
namespace {

CommandOutcome query_commit_history(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string query = VM_TRY(args.string("query"));
  std::optional<std::string> cursor = VM_TRY(args.optional_string("cursor"));
  std::optional<std::size_t> limit = VM_TRY(args.optional_usize("limit"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  std::vector<std::string> pinned_branches = VM_TRY(args.string_list("pinnedBranches"));
  std::optional<std::uint64_t> wanted;
  if (limit) wanted = *limit;
  return reply_with(query_history_page(path, query, cursor, wanted, generation, pinned_branches),
                    encode_commit_history_page);
}

}  // namespace

std::vector<CommandHandler> history_page_commands() {
  return {
      {"query_commit_history", query_commit_history},
  };
}

}  // namespace vellumark
