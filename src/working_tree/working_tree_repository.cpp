/*
 * Gives callers a repository snapshot only when it has a working tree. Both entry points differ
 * just in where the snapshot comes from, and pass it through one shared check that returns it
 * unchanged or refuses it.
 */
#include "working_tree/working_tree_repository.h"

#include "repository/inspect_repository.h"

namespace vellumark {

namespace {

Result<RepositorySnapshot> with_working_tree(RepositorySnapshot snapshot) {
  if (snapshot.is_bare)
    return std::unexpected(AppError::refused("bare repositories do not have a working tree"));
  return snapshot;
}

}  // namespace

Result<RepositorySnapshot> inspect_working_tree_repository(const std::filesystem::path& path) {
  return with_working_tree(VM_TRY(inspect_repository_retrying(path)));
}

Result<RepositorySnapshot> inspect_working_tree_repository_kept(const CallContext& call) {
  return with_working_tree(VM_TRY(call.snapshot()));
}

}  // namespace vellumark
