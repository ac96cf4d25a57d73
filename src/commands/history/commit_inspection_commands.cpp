#include "commands/history/commit_inspection_commands.h"

#include "history/inspection/commit_details.h"
#include "history/inspection/inspection_records.h"
#include "lib/credential_guidance.h"
#include "lib/try.h"

namespace vellumark {
namespace {

CommandOutcome answer_with(const Result<CommitDetailsResult>& details) {
  if (!details) return std::unexpected(app_error_to_ui_message(details.error()));
  CommandOutcome encoded = encode_commit_details_result(*details);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

CommandOutcome query_commit_details(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string commit = VM_TRY(args.string("commit"));
  std::optional<std::string> parent = VM_TRY(args.optional_string("parent"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  return answer_with(load_commit_details(path, commit, parent, generation));
}

CommandOutcome query_compare_diff_details(const CommandContext&,
                                          const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string base = VM_TRY(args.string("base"));
  std::string target = VM_TRY(args.string("target"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  return answer_with(load_compare_diff_details(path, base, target, generation));
}

}  // namespace

std::vector<CommandHandler> commit_inspection_commands() {
  return {
      {"query_commit_details", query_commit_details},
      {"query_compare_diff_details", query_compare_diff_details},
  };
}

}  // namespace vellumark
