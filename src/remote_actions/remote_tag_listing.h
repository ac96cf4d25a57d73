#pragma once

// The tags every remote of a repository advertises, with the time and author of each target
// that is present locally: what the remote-tag cache holds. Runs only on a refresh thread.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_operation_registry.h"
#include "lib/repository_caches.h"
#include "references/reference_git_reader.h"
#include "remote_actions/remote_tag_cache.h"

namespace vellumark {

// One remote's tags in the order git advertised them: the tag name and the id it resolves to
// (the peeled id of an annotated tag). A name seen only through its peeled line is left out.
struct AdvertisedTag {
  std::string name;
  std::string target;
  bool operator==(const AdvertisedTag&) const = default;
};
struct AdvertisedTags {
  std::vector<AdvertisedTag> tags;
  // Distinct names, those seen only through a peeled line included.
  std::size_t names = 0;
};
AdvertisedTags parse_advertised_tags(std::string_view ls_remote_output);

// "{time} {name} <{email}>" after the "tagger " or "committer " word of an object's header.
struct PersonLine {
  std::optional<std::int64_t> date;
  std::optional<std::string> name;
  std::optional<std::string> email;
};
PersonLine parse_person_line(std::string_view text);

// Remotes advertising more tags than this get no time or author for any of them.
inline constexpr std::size_t kRemoteTagMetadataLimit = 200;

struct RemoteTagListingTiming {
  // Each remote's listing must be complete within this long.
  std::chrono::milliseconds per_remote = std::chrono::seconds(2);
  std::chrono::milliseconds poll_interval = std::chrono::milliseconds(20);
  // Ends a listing still running once set.
  CancellationFlag cancel;
};

// Every remote's tags, or none at all when any remote's listing fails, outlives its time or
// leaves its output held open by a descendant. A repository without remotes lists nothing. The
// remotes are those the snapshot kept in the repository's `cache` names while it holds, when a
// cache is given.
std::optional<RemoteTagListing> list_remote_references(const std::filesystem::path& repository,
                                                       const RemoteTagListingTiming& timing = {},
                                                       RepositoryCache* cache = nullptr);

// Installs the process cache's refresh: each refresh lists on a detached thread of its own, a
// couple of seconds after the lookup that started it, and, once a new listing was stored,
// announces the repository through `announce` with the path as the lookup received it. Also
// serves the cache to the reference listing. A refresh reads the remotes through the
// repository's entry of `caches`.
using RemoteTagsAnnouncer = std::function<void(const std::filesystem::path& repository)>;
void install_remote_tag_refresh(RemoteTagsAnnouncer announce,
                                std::shared_ptr<RepositoryCaches> caches);

// Before the process exits: ends the refreshes still listing and waits until every refresh
// thread has returned, so none outlives what it uses; no refresh starts afterwards.
void end_remote_tag_refreshes();

// How long a refresh waits before it lists (tests).
void set_remote_tag_listing_delay(std::chrono::milliseconds delay);

// The payload of "repository-remote-tags-updated": the path as a JSON string, every
// backslash a slash.
std::string remote_tags_updated_payload(const std::filesystem::path& repository);

}  // namespace vellumark
