#pragma once

// Reading the references through git's for-each-ref, with pinned formats whose fields are
// separated by U+001F.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/app_error.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "references/reference_entry.h"
#include "references/shown_tag_peels.h"

namespace vellumark {

// One remote's tag of some name, as the remote-tag cache holds it.
struct RemoteTagRecord {
  std::string remote;
  std::string target;
  std::optional<std::int64_t> date;
  std::optional<std::string> author_name;
  std::optional<std::string> author_email;

  bool has_metadata() const { return date || author_name || author_email; }
  bool operator==(const RemoteTagRecord&) const = default;
};
// Tag name to the records of the remotes that have a tag of that name, in the cache's order.
using RemoteTagsMap = std::unordered_map<std::string, std::vector<RemoteTagRecord>>;
// Looks up the cached remote tags of a repository; never waits for a refresh.
using RemoteTagLookup = std::function<RemoteTagsMap(const std::filesystem::path&)>;

// The remote tags of the repository: what the installed lookup answers, or nothing while no
// cache is installed.
RemoteTagsMap lookup_remote_tags(const std::filesystem::path& repository);
// Installs the process's lookup once (the remote-tag cache does at start-up); false when one
// is already installed.
bool set_remote_tag_lookup(RemoteTagLookup lookup);

// Every reference in listing order, or the first failure; never a partial list. The remote
// tags come from `remote_tags` when given, else from the installed lookup.
Result<std::vector<ReferenceEntry>> read_references_with_git(
    const std::filesystem::path& repository, const RemoteTagLookup& remote_tags = {});

// The local branches, then the remote-tracking ones, then the tags, in listing order.
std::vector<ReferenceEntry> join_reference_listing(std::vector<ReferenceEntry> branches,
                                                   std::vector<ReferenceEntry> remotes,
                                                   std::vector<ReferenceEntry> tags);

// The references as decorations take them (see `DecorationReferences`): the listing's heads,
// and tags whose annotated ones peel as show-ref says, without their people.
// show-ref's last answer is kept in `kept`.
Result<DecorationReferences> read_decoration_references_with_git(
    const std::filesystem::path& repository, ShownTagPeels& kept,
    const RemoteTagLookup& remote_tags = {});

// Whether each tag's own object names the object given for it (for-each-ref's "*objectname"),
// in one run for them all.
Result<bool> tag_peels_hold_by_git(const std::filesystem::path& repository,
                                   std::span<const TagPeel> tags);

// "rev-list --count" over the range; "--first-parent " in front asks for first parents only.
Result<std::uint32_t> count_revisions(const std::filesystem::path& repository,
                                      std::string_view range);
// The count printed by rev-list: an optional "+", then decimal digits, at most 2^32-1.
Result<std::uint32_t> parse_reference_count(std::string_view text);

// The remote-tracking records of for-each-ref (symbolic ones such as origin/HEAD left out).
Result<std::vector<ReferenceEntry>> parse_remote_reference_records(std::string_view output);
// The local branch records without ahead and behind (those need rev-list); adds each branch's
// name and target to `upstream_targets`.
Result<std::vector<ReferenceEntry>> parse_local_branch_records(
    std::string_view output, std::unordered_map<std::string, std::string>& upstream_targets);
Result<std::vector<ReferenceEntry>> parse_tag_reference_records(std::string_view output,
                                                                const RemoteTagsMap& remote_tags);

struct ReferencePersonFields {
  std::optional<std::int64_t> date;
  std::optional<std::string> name;
  std::optional<std::string> email;
};
ReferencePersonFields parse_reference_person_fields(std::string_view date, std::string_view name,
                                                    std::string_view email);
// The address without surrounding blanks and angle brackets; none when nothing is left.
std::optional<std::string> bare_reference_email(std::string_view text);

// A signed decimal: optional "+" or "-", then at least one digit, nothing else.
std::optional<std::int64_t> parse_i64(std::string_view text);

void map_reference_names(const std::vector<ReferenceEntry>& entries,
                         std::unordered_map<std::string, std::string>& names);

// A for-each-ref line of these atoms, each record's fields apart by the separator
// `split_reference_records` splits at.
RefLineFormat reference_line_format(std::initializer_list<std::string_view> atoms);

// Splits for-each-ref output into records of exactly `fields` fields; none when a line has
// another number of fields. Lines end at "\n" (a "\r" before it dropped); empty lines skipped.
std::optional<std::vector<std::vector<std::string_view>>> split_reference_records(
    std::string_view output, std::size_t fields);

}  // namespace vellumark
