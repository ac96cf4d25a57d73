/*
 * Adapts two commands to the history loaders: each wrapper makes a call context from the command
 * context and the path, hands on the two revisions and the generation, and returns the loader's
 * result unchanged.
 */
#include "commands/history/commit_inspection_commands.h"

#include "history/inspection/commit_details.h"
#include "history/inspection/inspection_records.h"

namespace vellumark {
namespace {

Result<CommitDetailsResult> query_commit_details(
    const CommandContext& context, const contract::QueryCommitDetailsArguments& args) {
  return load_commit_details(call_context_for(context, args.path), args.commit, args.parent,
                             args.generation);
}

Result<CommitDetailsResult> query_compare_diff_details(
    const CommandContext& context, const contract::QueryCompareDiffDetailsArguments& args) {
  return load_compare_diff_details(call_context_for(context, args.path), args.base, args.target,
                                   args.generation);
}

}  // namespace

std::vector<CommandHandler> commit_inspection_commands() {
  // The wrappers take the whole argument struct, so no member pointers are listed.
  return {
      command(query_commit_details),
      command(query_compare_diff_details),
  };
}

}  // namespace vellumark
