#include "commands/working_tree/working_tree_commands.h"

#include "working_tree/conflict/resolution/conflict_resolution.h"
#include "working_tree/patch/hunk_action.h"
#include "working_tree/patch/line_action.h"
#include "working_tree/patch/line_editing.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/working_tree_records.h"
#include "working_tree/working_tree_status_query.h"

namespace vellumark {
namespace {

Result<WorkingTreeStatus> query_working_tree_status(
    const CommandContext&, const contract::QueryWorkingTreeStatusArguments& args) {
  return query_working_tree_status_work(args.path, args.generation);
}

Result<RepositoryFileTree> query_repository_file_tree(
    const CommandContext&, const contract::QueryRepositoryFileTreeArguments& args) {
  return query_repository_file_tree_work(args.path, args.generation);
}

Result<void> apply_working_tree_hunk(const CommandContext&,
                                     const contract::ApplyWorkingTreeHunkArguments& args) {
  return apply_working_tree_hunk_work(args);
}

Result<void> apply_working_tree_line(const CommandContext&,
                                     const contract::ApplyWorkingTreeLineArguments& args) {
  return apply_working_tree_line_work(args);
}

Result<void> edit_working_tree_line(const CommandContext&,
                                    const contract::EditWorkingTreeLineArguments& args) {
  return edit_working_tree_line_work(args);
}

Result<void> split_working_tree_line(const CommandContext&,
                                     const contract::SplitWorkingTreeLineArguments& args) {
  return split_working_tree_line_work(args);
}

Result<void> merge_working_tree_line_with_next(
    const CommandContext&, const contract::MergeWorkingTreeLineWithNextArguments& args) {
  return merge_working_tree_line_with_next_work(args);
}

Result<void> merge_working_tree_line_with_previous(
    const CommandContext&, const contract::MergeWorkingTreeLineWithPreviousArguments& args) {
  return merge_working_tree_line_with_previous_work(args);
}

Result<void> move_working_tree_line(const CommandContext&,
                                    const contract::MoveWorkingTreeLineArguments& args) {
  return move_working_tree_line_work(args);
}

Result<ConflictResolutionState> query_conflict_resolution(
    const CommandContext&, const contract::QueryConflictResolutionArguments& args) {
  return read_conflict_resolution_state(args.path, args.file_path);
}

Result<ConflictResolutionState> apply_conflict_resolution(
    const CommandContext&, const contract::ApplyConflictResolutionArguments& args) {
  return apply_conflict_resolution_work(args);
}

}  // namespace

std::vector<CommandHandler> working_tree_commands() {
  return {
      command(query_working_tree_status),
      command(query_repository_file_tree),
      command(apply_working_tree_hunk),
      command(apply_working_tree_line),
      command(edit_working_tree_line),
      command(split_working_tree_line),
      command(merge_working_tree_line_with_next),
      command(merge_working_tree_line_with_previous),
      command(move_working_tree_line),
      command(query_conflict_resolution),
      command(apply_conflict_resolution),
  };
}

}  // namespace vellumark
