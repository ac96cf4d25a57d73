/*
 * Offers two commands on the working tree: making a commit and reading the patch of one file. The
 * commit also leaves a note for the undo history once it has succeeded, while the patch query is a
 * plain read.
 */
#include "commands/working_tree_commit/working_tree_commit_commands.h"

#include "commands/patch_whitespace.h"
#include "history/inspection/patch_records.h"
#include "history_actions/undo_recording.h"
#include "working_tree/commit/commit_records.h"
#include "working_tree/commit/commit_working_tree.h"
#include "working_tree/patch/working_tree_file_patch.h"

namespace vellumark {
namespace {

Result<CommitResult> commit_working_tree(const CommandContext& context,
                                         const contract::CommitWorkingTreeArguments& args) {
  // A failed commit returns from here, so nothing is recorded for a commit that was not made.
  CommitResult result = VM_TRY(commit_working_tree_work(
      call_context_for(context, args.path),
      {args.title, args.description, args.amend, args.sign, args.skip_hooks}));
  // An amend replaces a commit instead of adding one, so it is recorded under its own label.
  if (args.amend) {
    record_unrecorded_change(args.path, "Amend", "replaced the last commit");
  } else {
    record_unrecorded_change(args.path, "Commit", "made a commit");
  }
  return result;
}

Result<FilePatchResult> query_working_tree_file_patch(
    const CommandContext&, const contract::QueryWorkingTreeFilePatchArguments& args) {
  // Filled by position, so the order must match the request's fields.
  return build_working_tree_file_patch({args.path, args.file_path, args.staged,
                                        whitespace_of(args.whitespace), args.context_lines,
                                        args.generation});
}

}  // namespace

std::vector<CommandHandler> working_tree_commit_commands() {
  return {
      command(commit_working_tree),
      command(query_working_tree_file_patch),
  };
}

}  // namespace vellumark
