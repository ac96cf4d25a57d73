#include "working_tree/status_backend.h"

#include "libgit2/read_backend.h"
#include "libgit2/two_roads.h"
#include "working_tree/line_counts.h"
#include "working_tree/polled_status_read.h"
#include "working_tree/status_library/libgit2_status.h"
#include "working_tree/status_road_choice.h"

namespace vellumark {

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_backend(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root, bool* counts_pending) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "status_read_backend"};
  const bool library = libgit2_is_read_backend() && library_status_fits(repository, cache);
  // Either road's entries are counted alike, and the work beside the read (the kept counts'
  // files stated, a first poll's changed files counted) serves git after a refusal too.
  Result<std::vector<WorkingTreeStatusEntry>> entries = read_status_with_kept_counts(
      repository, cache, worktree_root,
      [&](const UntrackedListed& listed) -> Result<StatusRead> {
        return libgit2::read_two_roads(
            library, kRecord, [&] { return read_status_records_with_libgit2(repository, cache); },
            [&] { return read_polled_status(repository, cache, worktree_root, listed); });
      },
      counts_pending);
  if (entries) note_polled_entries(repository, cache, *entries);
  return entries;
}

}  // namespace vellumark
