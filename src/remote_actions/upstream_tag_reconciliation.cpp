#include "remote_actions/upstream_tag_reconciliation.h"

namespace vellumark {

Result<ChangedUpstreamTags> query_changed_upstream_tags_work(const std::filesystem::path&,
                                                             const std::vector<std::string>&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<RemoteActionResult> reconcile_upstream_tags_work(const std::filesystem::path&,
                                                        const contract::TagReconciliationPlan&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

}  // namespace vellumark
