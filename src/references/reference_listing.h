#pragma once

// The repository's branches, remote-tracking branches and tags as one list, and that list
// narrowed by a filter query.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "errors/app_error.h"
#include "reference_filter/reference_filter.h"
#include "references/reference_entry.h"
#include "repository/call_context.h"

namespace vellumark {

struct ReferenceQueryResult {
  std::uint32_t contract_version = 1;
  std::string query;  // as received
  std::uint64_t total_references = 0;
  std::uint64_t matched_references = 0;
  std::vector<std::string> local_branch_names;  // of the whole listing
  std::vector<ReferenceEntry> references;       // those that pass the filter
  std::vector<ReferenceFilterTerm> parsed_terms;
  std::vector<ReferenceFilterDiagnostic> diagnostics;
};

// Kind (branch, remote, tag), then display name byte by byte; stable.
void sort_references_for_listing(std::vector<ReferenceEntry>& references);

// All references in listing order, through the reader the read backend chooses, kept in the
// repository's `cache` until git changes a reference, the configuration or the remote tags it
// showed.
Result<std::vector<ReferenceEntry>> read_repository_references(
    const std::filesystem::path& repository, RepositoryCache& cache);

// The references as decorations take them, in listing order: the kept listing when there is
// one, or a reading of its own on the read backend's road that leaves out the listing's people
// and reads no tag object packed-refs peels (see `DecorationReferences`), kept the same way.
// What it learns of the tags is kept in the call's repository caches.
Result<DecorationReferences> read_decoration_references(const CallContext& call);

// Whether every unconfirmed tag of such a reading that peels to one of the `shown` ids is a tag
// of that id itself. packed-refs records the object at the end of a chain of tags, where the
// listing peels once: a tag of a tag, or a line git did not write, would decorate a commit the
// listing does not. Only these tags are read, once for the repository's caches.
bool shown_tag_peels_hold(const CallContext& call, std::span<const ReferenceEntry> references,
                          std::span<const std::string> unconfirmed_peels,
                          const std::unordered_set<std::string>& shown);

// A listing in its order, filtered by the query.
ReferenceQueryResult filter_reference_listing(std::vector<ReferenceEntry> references,
                                              std::string_view query);

// The listing, filtered by the query.
Result<ReferenceQueryResult> query_references(const std::filesystem::path& repository,
                                              RepositoryCache& cache, std::string_view query);

// The command's work: the call's snapshot, then the listing of the snapshot's path with the
// tags only a remote has, filtered by the query.
Result<ReferenceQueryResult> query_repository_references_work(const CallContext& call,
                                                              std::string_view query);

// The references the listing keeps, in their order; no index means empty facts for all.
std::vector<ReferenceEntry> filter_listed_references(std::vector<ReferenceEntry> references,
                                                     const ReferenceFilterIndex* index,
                                                     const ParsedReferenceFilter& filter);

// The references that root the commit history: those the location terms allow (tested only
// with an index) that a focused term selects, or that are no tag and point at one of
// `commit_ids`, or that are local branches named in `branch_names`.
std::vector<ReferenceEntry> filter_history_references(
    const std::vector<ReferenceEntry>& references, const ReferenceFilterIndex* index,
    const ParsedReferenceFilter& filter, const std::unordered_set<std::string>& commit_ids,
    const std::unordered_set<std::string>& branch_names);

// The references that are no tag and whose branch name ("refs/heads/x" and "refs/remotes/r/x"
// give x) is exactly "main", "master", "trunk", "develop", "development" or "test".
std::vector<ReferenceEntry> collect_trunk_branch_references(
    const std::vector<ReferenceEntry>& references);
// The same references, their targets added to the caller's set of commit ids.
void collect_trunk_branch_references(const std::vector<ReferenceEntry>& references,
                                     std::unordered_set<std::string>& targets);

}  // namespace vellumark
