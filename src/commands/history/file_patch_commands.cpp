/*
 * Adapts the file patch and line blame commands to their work functions. Each wrapper makes a call
 * context from the path and packs the remaining arguments into one request, with the generation as
 * its last value.
 */
#include "commands/history/file_patch_commands.h"

#include "commands/patch_whitespace.h"
#include "history/inspection/blame_lines.h"
#include "history/inspection/patch_records.h"
#include "history/inspection/patch_work.h"

namespace vellumark {
namespace {

Result<FilePatchResult> query_commit_file_patch(
    const CommandContext& context, const contract::QueryCommitFilePatchArguments& args) {
  // The braces fill the request by position, so these values must keep the order of its fields;
  // whitespace_of first converts the contract's whitespace setting.
  return query_commit_file_patch_work(
      call_context_for(context, args.path),
      {args.commit, args.parent, args.file_path, args.old_path, whitespace_of(args.whitespace),
       args.context_lines, args.generation});
}

Result<FilePatchResult> query_compare_file_patch(
    const CommandContext& context, const contract::QueryCompareFilePatchArguments& args) {
  // The base and target stand where the commit patch has its commit and parent.
  return query_compare_file_patch_work(
      call_context_for(context, args.path),
      {args.base, args.target, args.file_path, args.old_path, whitespace_of(args.whitespace),
       args.context_lines, args.generation});
}

Result<LineBlameResult> query_line_blame(const CommandContext& context,
                                         const contract::QueryLineBlameArguments& args) {
  return query_line_blame_work(
      call_context_for(context, args.path),
      {args.revision, args.file_path, args.start_line, args.end_line, args.generation});
}

}  // namespace

std::vector<CommandHandler> file_patch_commands() {
  return {
      command(query_commit_file_patch),
      command(query_compare_file_patch),
      command(query_line_blame),
  };
}

}  // namespace vellumark
