/*
 * Serves a repository's references as one list, from the repository's caches where it can, and
 * narrows that list for queries, history and trunk branches. A reading takes the repository's
 * stamp, looks for a listing kept under it, and only then goes to the read backend, so a listing
 * is filed under a stamp no newer than what was read. The full listing also serves decorations,
 * but a decoration reading is kept under its own key and does not serve as the listing. Its
 * unconfirmed tag peels are checked in a separate step, once the caller knows which ids are shown.
 */
#include "references/reference_listing.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_set>

#include "errors/try.h"
#include "libgit2/read_backend.h"
#include "libgit2/two_roads.h"
#include "references/library/reference_library_reader.h"
#include "references/library/tag_object_facts.h"
#include "references/reference_backend_choice.h"
#include "references/reference_git_reader.h"
#include "references/remote_only_tags.h"
#include "references/shown_tag_peels.h"
#include "repository/inspect_repository.h"
#include "repository/repository_stamp.h"
#include "repository/snapshot_cache.h"

namespace vellumark {
namespace {

// The rank is the enumerator's own value, so a change in the declared order of ReferenceKind
// changes the order of the sorted listing.
int kind_rank(ReferenceKind kind) { return static_cast<int>(kind); }

// "refs/heads/x" and "refs/remotes/r/x" give x; any other name stays as it is.
std::string_view branch_part_of(std::string_view full_name) {
  constexpr std::string_view kHeads = "refs/heads/";
  constexpr std::string_view kRemotes = "refs/remotes/";
  if (full_name.starts_with(kHeads)) return full_name.substr(kHeads.size());
  if (full_name.starts_with(kRemotes)) {
    // The cut is at the first slash, and only there: "refs/remotes/origin/feature/main" gives
    // "feature/main", which is no trunk name. The result is a view into the caller's string and
    // must not outlive it.
    std::string_view rest = full_name.substr(kRemotes.size());
    std::size_t slash = rest.find('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  }
  return full_name;
}

// The whole name must match, case included: "main" passes, "Main" and "main-2" do not.
bool is_trunk_name(std::string_view branch) {
  static constexpr std::array<std::string_view, 6> kTrunks = {"main",    "master",      "trunk",
                                                              "develop", "development", "test"};
  return std::find(kTrunks.begin(), kTrunks.end(), branch) != kTrunks.end();
}

// One listing under the stamp it was read with, and the remote tags it took in: a listing that
// shows tags is kept only while the remote-tag cache still answers the same.
struct KeptListing {
  std::vector<ReferenceEntry> references;
  // Set by keep_listing from the entries; while it is false, kept_listing does not ask the
  // remote-tag cache at all.
  bool has_tags = false;
  // What the reading's last remote-tag lookup returned; kept_listing compares it with a fresh
  // lookup.
  RemoteTagsMap remote_tags;
  std::vector<std::string> unconfirmed_peels;  // of a reading for decorations
};

// A repository's listing and its reading for decorations, in the repository's caches.
struct KeptListings {
  static constexpr std::size_t kKept = 2;
  // About what a listing of a few thousand references holds.
  static constexpr std::size_t kBudgetBytes = 64u << 20;
  StampedCache<KeptListing> listings{kKept, kBudgetBytes};
};
// The two readings need keys of their own: a decoration reading leaves out parts of the listing,
// so under a shared key it could be returned to a caller that wants full entries.
constexpr std::string_view kListingKey = "listing";
constexpr std::string_view kDecorationsKey = "decorations";

// An estimate from the count alone, since no string is measured. Each reference counts twice its
// entry's size, and the 1 gives an empty listing a weight above zero.
std::size_t listing_weight(const std::vector<ReferenceEntry>& references) {
  return sizeof(ReferenceEntry) * references.size() * 2 + 1;
}

// The listing kept under `key` while it still holds: same stamp, same remote tags shown.
std::shared_ptr<const KeptListing> kept_listing(KeptListings& kept_listings, std::string_view key,
                                                const RepositoryStamp& stamp,
                                                const std::filesystem::path& repository) {
  std::shared_ptr<const KeptListing> kept = kept_listings.listings.find(std::string(key), stamp);
  // The stamp does not settle this case, so the remote tags are compared as well. A listing
  // without tags skips the lookup; null sends the caller on to a new reading.
  if (kept && kept->has_tags && kept->remote_tags != lookup_remote_tags(repository)) return nullptr;
  return kept;
}

// The remote tags' lookup of a reading, which keeps what it found with the listing: a kept
// listing with tags holds only while the remotes show the same.
RemoteTagLookup taking_remote_tags(KeptListing& listing) {
  // The lookup holds a plain pointer into the listing, so the listing must stay alive, and at the
  // same address, for as long as the lookup may be called. Both callers hold it in a shared
  // pointer while they read.
  RemoteTagsMap* taken = &listing.remote_tags;
  return [taken](const std::filesystem::path& path) {
    *taken = lookup_remote_tags(path);
    // Each call overwrites the map, so when a reading looks more than once, the last answer is the
    // one kept. The reader gets a copy of the same answer, which ties the map to the tags it
    // showed.
    return *taken;
  };
}

void keep_listing(KeptListings& kept_listings, std::string_view key, RepositoryStamp stamp,
                  std::shared_ptr<KeptListing> listing) {
  // This must be settled before the store, because the cache hands listings out as const.
  listing->has_tags = std::ranges::any_of(listing->references, [](const ReferenceEntry& entry) {
    return entry.kind == ReferenceKind::tag;
  });
  // Weighed before the call below, whose arguments move the listing away.
  std::size_t weight = listing_weight(listing->references);
  kept_listings.listings.store(std::string(key), std::move(stamp), std::move(listing), weight);
}

// The tags of a repository found to name what packed-refs said they peel to. An object never
// changes, so a tag object once confirmed to name an object always does: kept by the two ids
// alone, in the repository's caches.
class ConfirmedPeels {
 public:
  bool contains(const TagPeel& tag) {
    std::lock_guard guard(lock_);
    return pairs_.contains(key(tag));
  }
  // When the new tags could push the set past its limit, the whole set is dropped first: 99,990
  // pairs and 20 new tags make 100,010, so only the 20 remain. Dropping pairs costs only another
  // confirmation later. The sum counts tags already held too, and a single batch above the limit
  // is still added whole.
  void add(std::span<const TagPeel> tags) {
    std::lock_guard guard(lock_);
    if (pairs_.size() + tags.size() > kMostPairs) pairs_.clear();
    for (const TagPeel& tag : tags) pairs_.insert(key(tag));
  }
  void clear() {
    std::lock_guard guard(lock_);
    pairs_.clear();
  }

 private:
  static constexpr std::size_t kMostPairs = 100'000;
  // The tag's name is left out, so two tags with the same target and peeled id share one
  // confirmation. Ids contain no space, which keeps the joined pair unambiguous.
  static std::string key(const TagPeel& tag) { return tag.target + ' ' + tag.peeled; }
  std::mutex lock_;
  std::unordered_set<std::string> pairs_;
};

}  // namespace

ReferenceQueryResult filter_reference_listing(std::vector<ReferenceEntry> references,
                                              std::string_view query) {
  ReferenceQueryResult result;
  result.query = std::string(query);
  // The total and the local branch names describe the whole listing, so both are taken before the
  // filter moves entries out of it.
  result.total_references = references.size();
  for (const ReferenceEntry& reference : references) {
    if (reference.kind == ReferenceKind::branch) {
      result.local_branch_names.push_back(reference.display_name);
    }
  }
  ParsedReferenceFilter filter = parse_reference_filter(query);
  if (filter.active) {
    std::optional<ReferenceFilterIndex> index;
    // Only location terms need the index. Without one the null pointer below stands for empty
    // location facts, and the cost of building it is spared.
    if (filter.has_location_term()) index = index_references_for_filter(references);
    references = filter_listed_references(std::move(references), index ? &*index : nullptr, filter);
  }
  // Counted before the vector is moved into the result. With no active filter it equals
  // total_references, and the diagnostics are still passed on.
  result.matched_references = references.size();
  result.references = std::move(references);
  result.parsed_terms = std::move(filter.terms);
  result.diagnostics = std::move(filter.diagnostics);
  return result;
}

void sort_references_for_listing(std::vector<ReferenceEntry>& references) {
  // Kind decides first, so a branch "z" comes before a tag "a". Entries equal in both kind and
  // display name keep the order they came in.
  std::stable_sort(references.begin(), references.end(),
                   [](const ReferenceEntry& left, const ReferenceEntry& right) {
                     if (left.kind != right.kind)
                       return kind_rank(left.kind) < kind_rank(right.kind);
                     // std::string compares as unsigned bytes, a prefix first.
                     return left.display_name < right.display_name;
                   });
}

Result<std::vector<ReferenceEntry>> read_repository_references(
    const std::filesystem::path& repository, RepositoryCache& cache) {
  // The reader the read backend chooses (libgit2 falling back to git, or git). What it read is
  // kept until git changes a reference, the configuration (upstreams) or the remote tags it
  // showed.
  std::optional<RepositoryLocation> location = locate_repository(repository);
  // Without a location there is no stamp to file a listing under, so this reading is not kept and
  // each such call reads again.
  if (!location) return choose_reference_read_backend(repository);
  RepositoryStamp stamp = stamp_repository(*location, cache);
  std::shared_ptr<KeptListings> kept_listings = cache.get<KeptListings>();
  if (std::shared_ptr<const KeptListing> kept =
          kept_listing(*kept_listings, kListingKey, stamp, repository))
    return kept->references;
  auto listing = std::make_shared<KeptListing>();
  listing->references =
      VM_TRY(choose_reference_read_backend(repository, taking_remote_tags(*listing)));
  // The caller gets its own copy, made before the listing is moved into the cache, so it may
  // change or move its entries without touching the kept ones.
  std::vector<ReferenceEntry> references = listing->references;
  keep_listing(*kept_listings, kListingKey, std::move(stamp), std::move(listing));
  return references;
}

Result<DecorationReferences> read_decoration_references(const CallContext& call) {
  const std::filesystem::path& repository = call.repository();
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location)
    return DecorationReferences{VM_TRY(read_repository_references(repository, *call.cache())), {}};
  RepositoryStamp stamp = stamp_repository(*location, *call.cache());
  std::shared_ptr<KeptListings> kept_listings = call.cache()->get<KeptListings>();
  // The full listing is tried first because it needs no confirmation: its empty list of
  // unconfirmed peels makes shown_tag_peels_hold answer true at once.
  if (std::shared_ptr<const KeptListing> kept =
          kept_listing(*kept_listings, kListingKey, stamp, repository))
    return DecorationReferences{kept->references, {}};
  if (std::shared_ptr<const KeptListing> kept =
          kept_listing(*kept_listings, kDecorationsKey, stamp, repository))
    return DecorationReferences{kept->references, kept->unconfirmed_peels};
  static constexpr libgit2::ReadRecord kRecord{.kind = "reference_read_backend",
                                               .fields = " scope=decorations"};
  auto listing = std::make_shared<KeptListing>();
  RemoteTagLookup take = taking_remote_tags(*listing);
  // Both roads share one remote-tag lookup, so whichever answers, the tags it showed are recorded
  // in the same listing. Each road has its own cache of what it learned about tags.
  DecorationReferences read = VM_TRY(libgit2::read_two_roads(
      libgit2_is_read_backend(), kRecord,
      [&] {
        return read_decoration_references_with_libgit2(repository,
                                                       *call.cache()->get<KeptTagObjects>(), take);
      },
      [&] {
        return read_decoration_references_with_git(repository, *call.cache()->get<ShownTagPeels>(),
                                                   take);
      }));
  // Copied rather than moved, because the same reading is also returned to the caller.
  listing->references = read.references;
  listing->unconfirmed_peels = read.unconfirmed_peels;
  keep_listing(*kept_listings, kDecorationsKey, std::move(stamp), std::move(listing));
  return read;
}

// Gathers the tags that still need proof and checks them in one batch. Take "refs/tags/v1" with
// target A and peeled id B: if B is shown and the name is unconfirmed, the tag is asked about, and
// once it holds, the pair "A B" is not asked again while it stays in the cache.
bool shown_tag_peels_hold(const CallContext& call, std::span<const ReferenceEntry> references,
                          std::span<const std::string> unconfirmed_peels,
                          const std::unordered_set<std::string>& shown) {
  if (unconfirmed_peels.empty()) return true;
  const std::filesystem::path& repository = call.repository();
  std::shared_ptr<ConfirmedPeels> confirmed = call.cache()->get<ConfirmedPeels>();
  // Most pages show no tag: the names to confirm are looked at only for one that does.
  std::optional<std::unordered_set<std::string_view>> unconfirmed;
  std::vector<TagPeel> asked;
  for (const ReferenceEntry& entry : references) {
    if (entry.kind != ReferenceKind::tag || !entry.peeled_target ||
        !shown.contains(*entry.peeled_target))
      continue;
    // The set is built at the first shown tag and then reused. Its views point into the caller's
    // unconfirmed_peels, which outlives this call.
    if (!unconfirmed) unconfirmed.emplace(unconfirmed_peels.begin(), unconfirmed_peels.end());
    if (!unconfirmed->contains(entry.full_name)) continue;
    // A tag entry under any other prefix is not asked about: the answer for the whole set is false
    // at once, whatever the tags before it would have given.
    if (!entry.full_name.starts_with("refs/tags/")) return false;
    TagPeel tag{entry.full_name, entry.target, *entry.peeled_target};
    if (!confirmed->contains(tag)) asked.push_back(std::move(tag));
  }
  if (asked.empty()) return true;
  Result<bool> held = libgit2::library_or_git(
      libgit2_is_read_backend(), [&] { return tag_peels_hold_by_libgit2(repository, asked); },
      [&] { return tag_peels_hold_by_git(repository, asked); });
  // A failed check counts as not held instead of being reported as an error, so the caller cannot
  // tell the two apart. Nothing is recorded then, not even for tags of the batch that might hold
  // alone.
  if (!held || !*held) return false;
  confirmed->add(asked);
  return true;
}

std::vector<ReferenceEntry> filter_listed_references(std::vector<ReferenceEntry> references,
                                                     const ReferenceFilterIndex* index,
                                                     const ParsedReferenceFilter& filter) {
  std::vector<ReferenceEntry> kept;
  kept.reserve(references.size());
  for (ReferenceEntry& reference : references) {
    if (reference_matches_filter(filter, reference.kind, reference.display_name,
                                 reference_location_facts(index, reference))) {
      // The entry is moved only after the test above has read its name and kind. The vector came
      // in by value, so the emptied entries belong to this function.
      kept.push_back(std::move(reference));
    }
  }
  return kept;
}

std::vector<ReferenceEntry> filter_history_references(
    const std::vector<ReferenceEntry>& references, const ReferenceFilterIndex* index,
    const ParsedReferenceFilter& filter, const std::unordered_set<std::string>& commit_ids,
    const std::unordered_set<std::string>& branch_names) {
  std::vector<ReferenceEntry> kept;
  for (const ReferenceEntry& reference : references) {
    const ReferenceLocationFacts& facts = reference_location_facts(index, reference);
    // Location terms are a gate that none of the three reasons below can override.
    if (index != nullptr && !reference_matches_location_terms(filter, facts)) continue;
    // One reason is enough. A remote branch whose target is in commit_ids is kept, while a tag at
    // the same target needs a focused term to select it.
    bool keep =
        reference_matches_focused_terms(filter, reference.kind, reference.display_name, facts) ||
        (reference.kind != ReferenceKind::tag && commit_ids.contains(reference.target)) ||
        (reference.kind == ReferenceKind::branch && branch_names.contains(reference.display_name));
    if (keep) kept.push_back(reference);
  }
  return kept;
}

std::vector<ReferenceEntry> collect_trunk_branch_references(
    const std::vector<ReferenceEntry>& references) {
  std::vector<ReferenceEntry> trunks;
  for (const ReferenceEntry& reference : references) {
    if (reference.kind == ReferenceKind::tag) continue;
    // Local and remote-tracking branches both count, so "refs/heads/main" and
    // "refs/remotes/origin/main" give two entries.
    if (is_trunk_name(branch_part_of(reference.full_name))) trunks.push_back(reference);
  }
  return trunks;
}

void collect_trunk_branch_references(const std::vector<ReferenceEntry>& references,
                                     std::unordered_set<std::string>& targets) {
  for (const ReferenceEntry& reference : collect_trunk_branch_references(references)) {
    // The set merges equal targets: a local and a remote "main" at one commit add a single id. Ids
    // the caller already had stay.
    targets.insert(reference.target);
  }
}

// Unlike query_repository_references_work, this does not add the tags only a remote has, so the
// totals of the two can differ for the same query.
Result<ReferenceQueryResult> query_references(const std::filesystem::path& repository,
                                              RepositoryCache& cache, std::string_view query) {
  return filter_reference_listing(VM_TRY(read_repository_references(repository, cache)), query);
}

Result<ReferenceQueryResult> query_repository_references_work(const CallContext& call,
                                                              std::string_view query) {
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  std::vector<ReferenceEntry> references =
      VM_TRY(read_repository_references(snapshot.path, *call.cache()));
  // The reference tree alone lists the tags only a remote has, from the remote-tag cache (whose
  // refresh runs in the background, never on this read); history and its filters never see them.
  std::vector<ReferenceEntry> remote_only =
      remote_only_tag_entries(references, lookup_remote_tags(snapshot.path));
  if (!remote_only.empty()) {
    // This extends the caller's copy, so the kept listing stays free of these entries. They are
    // added before filtering, so the query applies to them and total_references counts them.
    references.insert(references.end(), std::make_move_iterator(remote_only.begin()),
                      std::make_move_iterator(remote_only.end()));
    // The added tags stand at the end, out of order, so the list is sorted again. With nothing
    // added, the listing's own order stands and the sort is skipped.
    sort_references_for_listing(references);
  }
  return filter_reference_listing(std::move(references), query);
}

}  // namespace vellumark
