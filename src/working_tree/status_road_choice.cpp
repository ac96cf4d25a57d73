/*
 * Chooses the reader of the next status from the size of the index and from what the last poll of
 * the same path found. note_polled_entries leaves the number of changed tracked files in the
 * cache, and library_status_fits compares it with a threshold once the index is large. A large
 * index therefore goes to git until a poll has been noted with enough changes.
 */
#include "working_tree/status_road_choice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "repository/repository_stamp.h"
#include "working_tree/status_read_caches.h"

namespace vellumark {
namespace {

constexpr std::size_t kDefaultLargeIndex = 5'000;
// Changed tracked files from which the library answers first.
constexpr std::size_t kDefaultManyChanged = 1'000;

std::atomic<std::size_t> large_index{kDefaultLargeIndex};
std::atomic<std::size_t> many_changed{kDefaultManyChanged};

struct PolledChanges {
  std::mutex lock;
  // Empty until a poll has been noted, which counts as too few changes.
  std::optional<std::size_t> changed_tracked;
};

// The entry count of the index's header ("DIRC", version, count, big-endian); none where the
// index cannot be read.
std::optional<std::uint32_t> index_entry_count(const std::filesystem::path& index_file) {
  int descriptor = ::open(index_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  unsigned char header[12] = {};
  ssize_t got = ::read(descriptor, header, sizeof header);
  ::close(descriptor);
  // A short read is treated like a wrong signature, so a file under 12 bytes gives no count.
  if (got != static_cast<ssize_t>(sizeof header) || !std::equal(header, header + 4, "DIRC"))
    return std::nullopt;
  // Widened before the shift, as a high byte of 0x80 or more would overflow an int. Bytes 00 00 13
  // 88 give 5000, which already counts as large by default.
  return (std::uint32_t{header[8]} << 24) | (std::uint32_t{header[9]} << 16) |
         (std::uint32_t{header[10]} << 8) | std::uint32_t{header[11]};
}

}  // namespace

bool library_status_fits(const std::filesystem::path& repository, RepositoryCache& cache) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  // When in doubt the library is let through, here and for an index that cannot be read.
  if (!location) return true;
  std::optional<std::uint32_t> entries = index_entry_count(location->git_directory / "index");
  if (!entries || *entries < large_index.load()) return true;
  std::shared_ptr<PolledChanges> memory = kept_for_read<PolledChanges>(cache, repository);
  std::lock_guard guard(memory->lock);
  return memory->changed_tracked && *memory->changed_tracked >= many_changed.load();
}

void note_polled_entries(const std::filesystem::path& repository, RepositoryCache& cache,
                         const std::vector<WorkingTreeStatusEntry>& entries) {
  // Untracked and ignored files are left out, as the threshold is about tracked files.
  const auto changed = static_cast<std::size_t>(std::ranges::count_if(
      entries,
      [](const WorkingTreeStatusEntry& entry) { return !entry.untracked && !entry.ignored; }));
  std::shared_ptr<PolledChanges> memory = kept_for_read<PolledChanges>(cache, repository);
  std::lock_guard guard(memory->lock);
  memory->changed_tracked = changed;
}

void set_status_road_thresholds(std::size_t large, std::size_t many) {
  large_index = large;
  many_changed = many;
}

}  // namespace vellumark
