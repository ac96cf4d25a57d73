#include "working_tree/status_backend.h"

#include "libgit2/read_backend.h"
#include "libgit2/two_roads.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_library/libgit2_status.h"

namespace vellumark {

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_backend(
    const std::filesystem::path& repository,
    const std::optional<std::filesystem::path>& worktree_root) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "status_read_backend"};
  return libgit2::read_two_roads(
      libgit2_is_read_backend(), kRecord,
      [&] { return read_status_with_libgit2(repository, worktree_root); },
      [&] { return read_cli_status_with_counts(repository, worktree_root); });
}

}  // namespace vellumark
