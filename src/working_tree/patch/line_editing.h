#pragma once

// Editing, splitting, merging and moving one line of a changed file in place. The unstaged side
// changes the working-tree file; the staged side changes the index version and, where the
// working-tree file holds the same lines up to the positions involved, the working-tree file
// too, else it refuses. Everything is read and checked before anything is written, and the
// index is written first, so a failed index write leaves both as they were.

#include "errors/app_error.h"
#include "records/command_arguments.h"
#include "repository/call_context.h"

namespace vellumark {

Result<void> edit_working_tree_line_work(const CallContext& call,
                                         const contract::EditWorkingTreeLineArguments& args);
Result<void> split_working_tree_line_work(const CallContext& call,
                                          const contract::SplitWorkingTreeLineArguments& args);
Result<void> merge_working_tree_line_with_next_work(
    const CallContext& call, const contract::MergeWorkingTreeLineWithNextArguments& args);
Result<void> merge_working_tree_line_with_previous_work(
    const CallContext& call, const contract::MergeWorkingTreeLineWithPreviousArguments& args);
Result<void> move_working_tree_line_work(const CallContext& call,
                                         const contract::MoveWorkingTreeLineArguments& args);

}  // namespace vellumark
