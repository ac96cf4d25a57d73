#include "history_actions/preflight.h"

#include "branch_actions/branch_helpers.h"
#include "history_actions/history_action_git.h"
#include "lib/run_beside.h"
#include "repository/inspect_repository.h"

namespace vellumark {

Result<RepositorySnapshot> ensure_history_actions_allowed(const std::filesystem::path& path,
                                                          InspectionReuse reuse) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path, reuse));
  if (snapshot.is_bare)
    return std::unexpected(refusal("bare repositories do not support history actions"));
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        refusal("finish or abort the current Git operation before changing history"));
  }
  return snapshot;
}

std::future<Result<std::vector<std::string>>> resolve_commits_beside(
    std::filesystem::path path, std::vector<std::string> revisions) {
  return start_beside(
      [path = std::move(path),
       revisions = std::move(revisions)]() mutable -> Result<std::vector<std::string>> {
        for (std::string& revision : revisions)
          revision = VM_TRY(branch_actions::resolve_commit_oid(path, revision));
        return revisions;
      });
}

}  // namespace vellumark
