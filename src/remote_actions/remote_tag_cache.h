#pragma once

// The remote tags of each repository, kept in memory so that the reference listing never waits
// for the network: a lookup answers what is cached and, when that is missing or old, starts a
// refresh; actions that may have changed the remote tags make the entry stale.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "references/reference_git_reader.h"

namespace vellumark {

using RemoteTagListing = RemoteTagsMap;

// Identifies the one refresh pending for an entry; a store is accepted only with that very
// marker, so a refresh that began before an invalidation can never overwrite what came after.
struct RemoteTagRefreshMarker {};
using RemoteTagRefreshToken = std::shared_ptr<const RemoteTagRefreshMarker>;

inline constexpr std::chrono::seconds kRemoteTagCacheLifetime{600};

class RemoteTagCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Starts a refresh of one entry on a thread of its own, given the path as the lookup received
  // it, the entry's key and the refresh's marker; false when no refresh could be started.
  using RefreshStarter =
      std::function<bool(const std::filesystem::path& path, const std::filesystem::path& key,
                         RemoteTagRefreshToken token)>;

  explicit RemoteTagCache(Clock clock = std::chrono::steady_clock::now,
                          RefreshStarter starter = {});
  RemoteTagCache(const RemoteTagCache&) = delete;
  RemoteTagCache& operator=(const RemoteTagCache&) = delete;

  // The process-wide cache.
  static RemoteTagCache& process();

  // Installs the refresh starter of the process (once the remote tag listing exists); until
  // then a lookup starts nothing and the entry counts as refreshed.
  void set_refresh_starter(RefreshStarter starter);

  // A copy of the cached listing (empty when nothing was stored); starts a refresh when the
  // entry is missing, or stale with no refresh pending. Never waits for git.
  RemoteTagListing lookup(const std::filesystem::path& repository);
  // The store of a finished refresh: accepted only while the entry still holds the marker; an
  // absent listing (the refresh failed) keeps the old one. True when a new listing was stored.
  bool store(const std::filesystem::path& repository, const RemoteTagRefreshToken& token,
             std::optional<RemoteTagListing> listing);
  // Makes the entry stale at once and abandons its pending refresh; no entry, no change.
  void invalidate(const std::filesystem::path& repository);

 private:
  struct Entry {
    RemoteTagListing listing;
    std::chrono::steady_clock::time_point fetched_at;
    RemoteTagRefreshToken pending_refresh;
  };

  Clock clock_;
  RefreshStarter starter_;
  std::mutex lock_;
  // Keys compare as paths, component by component.
  std::map<std::filesystem::path, Entry> entries_;
};

// The canonical form of a repository path, or the path as given when it cannot be resolved.
std::filesystem::path remote_tag_cache_key(const std::filesystem::path& repository);

// The process-wide cache by the names the rest of the backend uses.
RemoteTagListing remote_tags_cache_lookup(const std::filesystem::path& repository);
bool store_remote_tags_in_cache(const std::filesystem::path& repository,
                                const RemoteTagRefreshToken& token,
                                std::optional<RemoteTagListing> listing);
void invalidate_remote_tags_cache(const std::filesystem::path& repository);

}  // namespace vellumark
