#pragma once

// Staging, unstaging or discarding one hunk of a file's side patch through git apply, after the
// hunk at that position has been checked against the fingerprint the user reviewed.

#include "errors/app_error.h"
#include "records/command_arguments.h"
#include "repository/call_context.h"

namespace vellumark {

Result<void> apply_working_tree_hunk_work(const CallContext& call,
                                          const contract::ApplyWorkingTreeHunkArguments& args);

}  // namespace vellumark
