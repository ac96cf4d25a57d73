/*
 * Inspects a repository and passes the snapshot on only if its history may be changed. Callers
 * such as plan_pick_preview go on working with the returned snapshot, so their later reads use the
 * path that was checked.
 */
#include "history_actions/preflight.h"

#include "history_actions/history_action_git.h"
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

}  // namespace vellumark
