#include "remote_actions/tag_pushes.h"

namespace vellumark {

Result<RemoteActionResult> push_tag_work(const std::filesystem::path&, const std::string&,
                                         const std::optional<std::string>&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<TagsOnCommitPlan> query_tags_on_commit_work(const std::filesystem::path&,
                                                   const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<TagsOnCommitPushResult> push_tags_on_commit_work(const std::filesystem::path&,
                                                        const contract::TagsOnCommitPlan&,
                                                        const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<RemoteActionResult> push_scoped_tags_work(const std::filesystem::path&, const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<RemoteActionResult> delete_remote_tag_work(const std::filesystem::path&, const std::string&,
                                                  const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

Result<RemoteActionResult> delete_remote_branch_work(const std::filesystem::path&,
                                                     const std::string&, const std::string&) {
  return std::unexpected(AppError::git_failed("this action is not available yet"));
}

}  // namespace vellumark
