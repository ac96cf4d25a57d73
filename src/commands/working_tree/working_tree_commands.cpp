#include "commands/working_tree/working_tree_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/working_tree_records.h"
#include "working_tree/working_tree_status_query.h"

namespace vellumark {
namespace {

CommandOutcome query_working_tree_status(const CommandContext&,
                                         const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  return reply_with(query_working_tree_status_work(path, generation), encode_working_tree_status);
}

CommandOutcome query_repository_file_tree(const CommandContext&,
                                          const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::uint64_t generation = VM_TRY(args.u64("generation"));
  return reply_with(query_repository_file_tree_work(path, generation), encode_repository_file_tree);
}

}  // namespace

std::vector<CommandHandler> working_tree_commands() {
  return {
      {"query_working_tree_status", query_working_tree_status},
      {"query_repository_file_tree", query_repository_file_tree},
  };
}

}  // namespace vellumark
