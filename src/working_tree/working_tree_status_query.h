#pragma once

#include <cstdint>
#include <string>

#include "errors/app_error.h"
#include "repository/call_context.h"
#include "working_tree/working_tree_records.h"

namespace vellumark {

// The call's snapshot and one status read; a bare repository has no working tree to read.
Result<WorkingTreeStatus> query_working_tree_status_work(const CallContext& call,
                                                         std::uint64_t generation);

}  // namespace vellumark
