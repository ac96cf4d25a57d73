/*
 * Tests only `is_bare`, so `worktree_path` remains an optional that a caller such as
 * stage_all_working_tree_changes_work still checks before using it.
 */
#include "working_tree/actions/working_tree_repository.h"

#include "repository/inspect_repository.h"

namespace vellumark {

Result<RepositorySnapshot> inspect_working_tree_repository(const std::string& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.is_bare) {
    return std::unexpected(AppError::git_failed("bare repositories do not have a working tree"));
  }
  return snapshot;
}

}  // namespace vellumark
