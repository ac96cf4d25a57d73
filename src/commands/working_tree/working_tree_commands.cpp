#include "commands/working_tree/working_tree_commands.h"

#include "lib/credential_guidance.h"
#include "lib/try.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/working_tree_records.h"
#include "working_tree/working_tree_status_query.h"

namespace vellumark {
namespace {

CommandOutcome query_working_tree_status(const CommandContext&,
                                         const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  Result<WorkingTreeStatus> status = query_working_tree_status_work(path, generation);
  if (!status) return std::unexpected(app_error_to_ui_message(status.error()));
  CommandOutcome encoded = encode_working_tree_status(*status);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

CommandOutcome query_repository_file_tree(const CommandContext&,
                                          const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  Result<RepositoryFileTree> tree = query_repository_file_tree_work(path, generation);
  if (!tree) return std::unexpected(app_error_to_ui_message(tree.error()));
  CommandOutcome encoded = encode_repository_file_tree(*tree);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

}  // namespace

std::vector<CommandHandler> working_tree_commands() {
  return {
      {"query_working_tree_status", query_working_tree_status},
      {"query_repository_file_tree", query_repository_file_tree},
  };
}

}  // namespace vellumark
