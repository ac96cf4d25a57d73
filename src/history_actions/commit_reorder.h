#pragma once

// One commit of the checked-out branch dragged onto another and dropped on one side of it:
// the range from the older of the two up to HEAD is replayed in its new order by the scripted
// interactive rebase with the order alone. Only a linear first-parent range can be reordered,
// and the execute needs a clean working tree.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/rewrite_records.h"
#include "records/argument_types.h"

namespace vellumark {

Result<CommitReorderPlan> plan_commit_reorder_work(const std::filesystem::path& path,
                                                   const std::string& source,
                                                   const std::string& target,
                                                   contract::CommitReorderPlacement placement);

Result<HistoryActionResult> execute_commit_reorder_work(const std::filesystem::path& path,
                                                        const std::string& source,
                                                        const std::string& target,
                                                        contract::CommitReorderPlacement placement,
                                                        const std::string& expected_head,
                                                        const std::string& expected_base);

}  // namespace vellumark
