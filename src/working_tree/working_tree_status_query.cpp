#include "working_tree/working_tree_status_query.h"

#include "working_tree/status_backend.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {

Result<WorkingTreeStatus> query_working_tree_status_work(const std::string& path,
                                                         std::uint64_t generation) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  std::optional<std::filesystem::path> root;
  if (snapshot.worktree_path) root = *snapshot.worktree_path;
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(read_status_with_backend(snapshot.path, root));
  return WorkingTreeStatus{1, generation, std::move(snapshot), std::move(entries)};
}

}  // namespace vellumark
