#include "repository/snapshot_cache.h"

#include "repository/inspect_repository.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

// The snapshot of the one path the repository's entry is kept under.
struct KeptSnapshot {
  StampedCache<RepositorySnapshot> snapshot{1, 1};
};

}  // namespace

Result<RepositorySnapshot> inspect_repository_cached(const std::filesystem::path& path,
                                                     RepositoryCache& cache) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return inspect_repository_retrying(path);
  // Stamped before the read: a change during the read leaves a stamp that no longer matches.
  RepositoryStamp stamp = stamp_repository(*location, cache);
  std::shared_ptr<KeptSnapshot> kept = cache.get<KeptSnapshot>();
  if (std::shared_ptr<const RepositorySnapshot> found = kept->snapshot.find(path.native(), stamp))
    return *found;
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  kept->snapshot.store(path.native(), std::move(stamp),
                       std::make_shared<const RepositorySnapshot>(snapshot));
  return snapshot;
}

std::optional<RepositorySnapshot> kept_repository_snapshot(const std::filesystem::path& path,
                                                           RepositoryCache& cache) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return std::nullopt;
  if (std::shared_ptr<const RepositorySnapshot> found = cache.get<KeptSnapshot>()->snapshot.find(
          path.native(), stamp_repository(*location, cache)))
    return *found;
  return std::nullopt;
}

}  // namespace vellumark
