#include "repository/snapshot_cache.h"

#include "repository/inspect_repository.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

// A snapshot is small; an entry per open tab and a few more.
constexpr std::size_t kKeptSnapshots = 64;

StampedCache<RepositorySnapshot>& snapshots() {
  static StampedCache<RepositorySnapshot> cache(kKeptSnapshots, kKeptSnapshots);
  return cache;
}

}  // namespace

Result<RepositorySnapshot> inspect_repository_cached(const std::filesystem::path& path) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return inspect_repository_retrying(path);
  // Stamped before the read: a change during the read leaves a stamp that no longer matches.
  RepositoryStamp stamp = stamp_repository(*location);
  if (std::shared_ptr<const RepositorySnapshot> kept = snapshots().find(path.native(), stamp))
    return *kept;
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  snapshots().store(path.native(), std::move(stamp),
                    std::make_shared<const RepositorySnapshot>(snapshot));
  return snapshot;
}

std::optional<RepositorySnapshot> kept_repository_snapshot(const std::filesystem::path& path) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return std::nullopt;
  if (std::shared_ptr<const RepositorySnapshot> kept =
          snapshots().find(path.native(), stamp_repository(*location)))
    return *kept;
  return std::nullopt;
}

void clear_snapshot_cache() {
  snapshots().clear();
  clear_reference_folder_listings();
}

}  // namespace vellumark
