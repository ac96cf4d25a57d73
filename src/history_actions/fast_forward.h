#pragma once

// Fast-forward of the checked-out branch to a commit ahead of it, planned and then executed
// against the state the plan saw; recorded in the undo journal as a move of the branch.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

// The plan computation, shared by the plan command and the execute's recomputation.
Result<FastForwardPlan> plan_fast_forward_work(const std::filesystem::path& path,
                                               const std::string& target);

Result<HistoryActionResult> execute_fast_forward_work(const std::filesystem::path& path,
                                                      const std::string& target,
                                                      const std::string& expected_head,
                                                      const std::string& expected_target);

}  // namespace vellumark
