#include "commands/history/commit_inspection_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "history/inspection/commit_details.h"
#include "history/inspection/inspection_records.h"

namespace vellumark {
namespace {

CommandOutcome query_commit_details(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string commit = VM_TRY(args.string("commit"));
  std::optional<std::string> parent = VM_TRY(args.optional_string("parent"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  return reply_with(load_commit_details(path, commit, parent, generation),
                    encode_commit_details_result);
}

CommandOutcome query_compare_diff_details(const CommandContext&,
                                          const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string base = VM_TRY(args.string("base"));
  std::string target = VM_TRY(args.string("target"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  return reply_with(load_compare_diff_details(path, base, target, generation),
                    encode_commit_details_result);
}

}  // namespace

std::vector<CommandHandler> commit_inspection_commands() {
  return {
      {"query_commit_details", query_commit_details},
      {"query_compare_diff_details", query_compare_diff_details},
  };
}

}  // namespace vellumark
