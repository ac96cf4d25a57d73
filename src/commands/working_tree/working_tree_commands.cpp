/*
 * Registers the commands that read the working tree, change it by hunk or line, and resolve
 * conflicts. Only the status query has an adapter here; the rest go straight to their work
 * functions.
 */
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
    const CommandContext& context, const contract::QueryWorkingTreeStatusArguments& args) {
  // The work takes a call context instead of a bare path, which is why this query cannot be bound
  // by member pointers.
  return query_working_tree_status_work(call_context_for(context, args.path), args.generation);
}

}  // namespace

std::vector<CommandHandler> working_tree_commands() {
  using namespace contract;
  // Entries without member pointers hand over the arguments as a whole, while the others pick out
  // single fields in parameter order.
  return {
      command(query_working_tree_status),
      command(query_repository_file_tree_work, &QueryRepositoryFileTreeArguments::path,
              &QueryRepositoryFileTreeArguments::generation),
      command(apply_working_tree_hunk_work),
      command(apply_working_tree_line_work),
      command(edit_working_tree_line_work),
      command(split_working_tree_line_work),
      command(merge_working_tree_line_with_next_work),
      command(merge_working_tree_line_with_previous_work),
      command(move_working_tree_line_work),
      command(read_conflict_resolution_state, &QueryConflictResolutionArguments::path,
              &QueryConflictResolutionArguments::file_path),
      command(apply_conflict_resolution_work),
  };
}

}  // namespace vellumark
