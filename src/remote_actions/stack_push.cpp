#include "remote_actions/stack_push.h"

namespace vellumark {

Result<StackPushPlan> compute_stack_push_plan(const std::filesystem::path&, const std::string&,
                                              const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<RemoteActionResult> execute_stack_push_work(const std::filesystem::path&,
                                                   const contract::StackPushPlan&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

}  // namespace vellumark
