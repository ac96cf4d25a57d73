#pragma once

// Staging, unstaging or discarding one added or removed line: the line is found again in the
// side's fresh patch and put into, or taken out of, the index version or the working-tree file,
// which is then written back whole.

#include "errors/app_error.h"
#include "records/command_arguments.h"
#include "repository/call_context.h"

namespace vellumark {

Result<void> apply_working_tree_line_work(const CallContext& call,
                                          const contract::ApplyWorkingTreeLineArguments& args);

}  // namespace vellumark
