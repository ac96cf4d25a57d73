/*
 * Keeps one remote-tag listing per repository and answers from it at once, while a refresh started
 * by a callback brings in a newer one. A lookup that finds nothing or a stale entry marks it with
 * a new token and passes that token to the starter; the refresh hands the same token back to
 * store. The token decides who may write: once an entry is invalidated or given another token, the
 * older refresh is turned away. One mutex guards the entries and the starter.
 */
#include "remote_actions/remote_tag_cache.h"

#include <system_error>
#include <utility>

namespace vellumark {

// Two spellings of one directory, such as a symbolic link and its target, share an entry. When the
// path cannot be resolved, for instance because it does not exist, it serves as the key as given.
std::filesystem::path remote_tag_cache_key(const std::filesystem::path& repository) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(repository, error);
  return error ? repository : canonical;
}

RemoteTagCache::RemoteTagCache(Clock clock, RefreshStarter starter)
    : clock_(std::move(clock)), starter_(std::move(starter)) {}

RemoteTagCache& RemoteTagCache::process() {
  static RemoteTagCache cache;
  return cache;
}

void RemoteTagCache::set_refresh_starter(RefreshStarter starter) {
  std::lock_guard guard(lock_);
  starter_ = std::move(starter);
}

// Does not wait for a started refresh's result: the answer is the old listing, or an empty one for
// a repository not seen before.
RemoteTagListing RemoteTagCache::lookup(const std::filesystem::path& repository) {
  std::filesystem::path key = remote_tag_cache_key(repository);
  RemoteTagListing answer;
  RemoteTagRefreshToken token;
  RefreshStarter starter;
  {
    std::lock_guard guard(lock_);
    auto now = clock_();
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      Entry& entry = found->second;
      // An entry with a refresh under way is not stale whatever its age, so further lookups do not
      // start a second one.
      bool stale = !entry.pending_refresh && now - entry.fetched_at >= kRemoteTagCacheLifetime;
      if (!stale) return entry.listing;
      answer = entry.listing;
    }
    token = std::make_shared<const RemoteTagRefreshMarker>();
    Entry& entry = entries_[key];
    entry.fetched_at = now;
    entry.pending_refresh = token;
    // Copied under the lock, so set_refresh_starter may replace the original while this copy runs.
    starter = starter_;
  }
  // Started outside the lock: a refresh may store before the starter returns.
  bool started = starter && starter(repository, key, token);
  if (!started) {
    // Nothing will store for this marker; the entry counts as refreshed rather than staying
    // pending for ever.
    std::lock_guard guard(lock_);
    auto found = entries_.find(key);
    // The comparison leaves the entry alone if, meanwhile, the marker was cleared or replaced by
    // another lookup's.
    if (found != entries_.end() && found->second.pending_refresh == token) {
      found->second.pending_refresh.reset();
    }
  }
  return answer;
}

// No listing means the refresh failed: the old one stays, the marker is cleared and the time is
// renewed, so the next attempt waits a full lifetime. The result is then false, as it is for a
// rejected token.
bool RemoteTagCache::store(const std::filesystem::path& repository,
                           const RemoteTagRefreshToken& token,
                           std::optional<RemoteTagListing> listing) {
  std::filesystem::path key = remote_tag_cache_key(repository);
  std::lock_guard guard(lock_);
  auto found = entries_.find(key);
  // The null test matters because an entry without a refresh has a null marker, which a null token
  // would otherwise match.
  if (found == entries_.end() || !token || found->second.pending_refresh != token) return false;
  Entry& entry = found->second;
  bool stored = listing.has_value();
  if (listing) entry.listing = std::move(*listing);
  entry.fetched_at = clock_();
  entry.pending_refresh.reset();
  return stored;
}

// Keeps the old listing, which the next lookup still returns while it tries to start a refresh.
// Clearing the marker makes a refresh already under way lose its right to store, since it may have
// read the tags before the change.
void RemoteTagCache::invalidate(const std::filesystem::path& repository) {
  std::filesystem::path key = remote_tag_cache_key(repository);
  std::lock_guard guard(lock_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  // A steady clock's time points are signed: going back before its start cannot fail.
  found->second.fetched_at = clock_() - kRemoteTagCacheLifetime;
  found->second.pending_refresh.reset();
}

RemoteTagListing remote_tags_cache_lookup(const std::filesystem::path& repository) {
  return RemoteTagCache::process().lookup(repository);
}

bool store_remote_tags_in_cache(const std::filesystem::path& repository,
                                const RemoteTagRefreshToken& token,
                                std::optional<RemoteTagListing> listing) {
  return RemoteTagCache::process().store(repository, token, std::move(listing));
}

void invalidate_remote_tags_cache(const std::filesystem::path& repository) {
  RemoteTagCache::process().invalidate(repository);
}

}  // namespace vellumark
