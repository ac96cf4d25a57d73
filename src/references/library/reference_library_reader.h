#pragma once

// Reading the references through libgit2. The answer must be the git reader's, entry for entry:
// local branches and tags are written as the record lines for-each-ref would print and go
// through the git reader's parsers; ahead and behind are counted with rev-list's meaning. Where
// libgit2 cannot promise that answer it refuses, and the caller reads through git.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/handles.h"
#include "references/library/divergence_counter.h"
#include "references/library/tag_object_facts.h"
#include "references/reference_entry.h"
#include "references/reference_git_reader.h"

namespace vellumark {

// Every reference in listing order, or a refusal. The remote tags come from `remote_tags` when
// given, else from the installed lookup, and are asked for only when there is a tag.
Result<std::vector<ReferenceEntry>> read_references_with_libgit2(
    const std::filesystem::path& repository, const RemoteTagLookup& remote_tags = {});

// The references as decorations take them, or a refusal; the remote tags as for the listing.
// Decorations take names, kinds, targets, upstreams with ahead and behind and the objects tags
// peel to: the reading leaves out the people and dates of heads and tags, reads no tag object
// whose peeled object packed-refs records, and reads any other tag's object once while `kept`
// (the repository's, in its caches) keeps it (see `tag_object_facts`).
Result<DecorationReferences> read_decoration_references_with_libgit2(
    const std::filesystem::path& repository, KeptTagObjects& kept,
    const RemoteTagLookup& remote_tags = {});

// Whether each tag's own object names the object given for it; a tag that cannot be read
// refuses.
Result<bool> tag_peels_hold_by_libgit2(const std::filesystem::path& repository,
                                       std::span<const TagPeel> tags);

// "refs/heads/x", "refs/remotes/x" and "refs/tags/x" give x; any other name refuses.
Result<std::string> strip_reference_namespace(std::string_view full_name);

// The fields joined by U+001F, ended by a line feed; a field holding a line feed, a carriage
// return or U+001F refuses, since git's line would not split back into the same fields.
Result<std::string> format_reference_record_line(std::span<const std::string> fields);

// (0, 0) without an upstream target or when both targets are the same text; otherwise the
// counter's answer for the two ids.
Result<std::pair<std::uint32_t, std::uint32_t>> count_ahead_behind(
    std::string_view branch_target, const std::string* upstream_target, DivergenceCounter& counter);

// The local-branch entries of the branch record lines: upstream targets from the remote-tracking
// entries and the branch lines themselves, ahead and behind counted by the counter.
Result<std::vector<ReferenceEntry>> parse_branch_reference_records(
    std::string_view branch_text, const std::vector<ReferenceEntry>& remotes,
    DivergenceCounter& counter);

}  // namespace vellumark
