#include "remote_actions/workflow_branch_push.h"

namespace vellumark {

Result<std::optional<std::string>> parse_remote_branch_answer(std::string_view,
                                                              const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<std::optional<WorkflowBranchPushPlan>> plan_workflow_branch_push_work(
    const std::filesystem::path&, const std::string&, const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<RemoteActionResult> push_workflow_branch_work(const std::filesystem::path&,
                                                     const std::string&, const std::string&,
                                                     const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

}  // namespace vellumark
