#include "commands/history/history_search_commands.h"

#include "history/anchored_history.h"
#include "history/commit_search.h"
#include "lib/credential_guidance.h"
#include "lib/try.h"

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
  Result<CommitHistoryPage> page =
      query_anchored_history(path, query, target, wanted, generation, pinned_branches);
  if (!page) return std::unexpected(app_error_to_ui_message(page.error()));
  CommandOutcome encoded = encode_commit_history_page(*page);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

CommandOutcome query_commit_search(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string query = VM_TRY(args.string("query"));
  std::string search_query = VM_TRY(args.string("searchQuery"));
  bool include_body = VM_TRY(args.boolean("includeBody"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  std::vector<std::string> pinned_branches = VM_TRY(args.string_list("pinnedBranches"));
  Result<CommitSearchResult> result =
      search_commits(path, query, search_query, include_body, generation, pinned_branches);
  if (!result) return std::unexpected(app_error_to_ui_message(result.error()));
  CommandOutcome encoded = encode_commit_search_result(*result);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

}  // namespace

std::vector<CommandHandler> history_search_commands() {
  return {
      {"query_anchored_commit_history", query_anchored_commit_history},
      {"query_commit_search", query_commit_search},
  };
}

}  // namespace vellumark
