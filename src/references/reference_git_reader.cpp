/*
 * Runs git's listing commands and turns their separated output into reference entries, on two
 * paths. The full listing reads remote-tracking branches, local branches and tags one after
 * another; the decoration path runs the tag commands beside the heads and takes peeled ids from
 * show-ref. Remote-tracking branches come before local ones on both, because ahead and behind are
 * worked out against the targets collected from them. Both paths end in the same tag parser, which
 * mixes in the cached remote tags, and in the same join and sort. A failed git run or a line with
 * the wrong number of fields fails the whole read, except for the check that any tag exists.
 */
#include "references/reference_git_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <future>
#include <limits>
#include <optional>

#include "errors/try.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_show_ref.h"
#include "lib/run_beside.h"
#include "lib/set_once.h"
#include "references/reference_listing.h"
#include "references/reference_short_names.h"
#include "references/shown_tag_peels.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

// Git refuses control characters in reference names, so a name cannot be cut in two by this one.
constexpr char kFieldSeparator = '\x1f';

// Each count must equal the number of atoms in the format its parser reads, since the parsers
// index fields by position. Adding an atom means changing the count and the indexes together.
constexpr std::size_t kRemoteFields = 7;
constexpr std::size_t kBranchFields = 7;
// Also the width of the tag lines that read_decoration_references_with_git writes by hand.
constexpr std::size_t kTagFields = 11;

// The static is built on first use, so installing a lookup does not depend on the order in which
// other globals are initialised.
SetOnce<RemoteTagLookup>& installed_remote_tag_lookup() {
  static SetOnce<RemoteTagLookup> lookup;
  return lookup;
}

// for-each-ref prints an absent field as empty text, so empty is read as missing.
std::optional<std::string> text_unless_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// The three fields every format begins with: the full name, the short name and the object.
ReferenceEntry entry_from_fields(const std::vector<std::string_view>& fields, ReferenceKind kind) {
  // Indexes without checking: the caller must pass a record that split_reference_records has
  // already held to its field count.
  ReferenceEntry entry;
  entry.full_name = fields[0];
  entry.display_name = fields[1];
  entry.kind = kind;
  entry.target = fields[2];
  return entry;
}

Result<std::vector<ReferenceEntry>> read_remote_references(
    const std::filesystem::path& repository) {
  // The symref atom is asked for only so that the parser can leave symbolic references out.
  std::string output = VM_TRY(run_git_trimmed_stdout(for_each_ref_run(
      repository,
      reference_line_format({"refname", "refname:short", "objectname", "authordate:unix",
                             "authorname", "authoremail", "symref"}),
      {"refs/remotes"})));
  return parse_remote_reference_records(output);
}

Result<std::vector<ReferenceEntry>> read_local_branches(
    const std::filesystem::path& repository,
    std::unordered_map<std::string, std::string>& upstream_targets) {
  // upstream_targets must already hold the remote-tracking branches; the parser adds the local
  // ones, as a branch may have another local branch as its upstream.
  std::string output = VM_TRY(run_git_trimmed_stdout(for_each_ref_run(
      repository,
      reference_line_format({"refname", "refname:short", "objectname", "upstream:short",
                             "authordate:unix", "authorname", "authoremail"}),
      {"refs/heads"})));
  std::vector<ReferenceEntry> entries =
      VM_TRY(parse_local_branch_records(output, upstream_targets));
  for (ReferenceEntry& entry : entries) {
    // Without an upstream both counts stay 0 and no revision count is run.
    if (!entry.upstream) continue;
    auto upstream = upstream_targets.find(*entry.upstream);
    // An upstream that is no longer among the references keeps its name on the entry but gets no
    // counts. Equal targets need none, which saves two git runs for a branch that is level with
    // its upstream.
    if (upstream != upstream_targets.end() && upstream->second != entry.target) {
      const std::string& theirs = upstream->second;
      // Ahead follows first parents only, behind counts every commit. If the branch adds one merge
      // of a five-commit topic to its upstream, ahead is 1, where a full count would give 6.
      entry.ahead = VM_TRY(
          count_revisions(repository, fmt::format("--first-parent {}..{}", theirs, entry.target)));
      entry.behind =
          VM_TRY(count_revisions(repository, fmt::format("{}..{}", entry.target, theirs)));
    }
  }
  return entries;
}

// A failed or empty check is not an error: the listing then simply has no remote tags.
RemoteTagsMap remote_tags_if_any_tag(const std::filesystem::path& repository,
                                     const RemoteTagLookup& remote_tags) {
  // One name is enough to know that tags exist, hence the limit of 1; without tags the lookup is
  // not called at all.
  auto any_tag =
      run_git_trimmed_stdout(for_each_ref_run(repository, {{"refname"}}, {"refs/tags"}, 1));
  if (!any_tag || any_tag->empty()) return {};
  // An empty std::function tests false, which is how a caller leaves the choice to the installed
  // lookup.
  return remote_tags ? remote_tags(repository) : lookup_remote_tags(repository);
}

// The first record that matches the commit and has metadata wins, unless a later one is from
// origin: of matching records from "fork", "origin" and "team", origin's is taken; of "fork" and
// "team", fork's. The pointer refers into `records` and is null when nothing matches.
const RemoteTagRecord* find_named_entry_preferring_origin(
    const std::vector<RemoteTagRecord>& records, const std::string& commit) {
  const RemoteTagRecord* chosen = nullptr;
  for (const RemoteTagRecord& record : records) {
    if (record.target != commit || !record.has_metadata()) continue;
    if (chosen == nullptr || (record.remote == "origin" && chosen->remote != "origin")) {
      chosen = &record;
    }
  }
  return chosen;
}

}  // namespace

RemoteTagsMap lookup_remote_tags(const std::filesystem::path& repository) {
  const RemoteTagLookup* lookup = installed_remote_tag_lookup().get();
  // Covers both no installed lookup and an installed but empty function, which would throw if
  // called.
  if (lookup == nullptr || !*lookup) return {};
  return (*lookup)(repository);
}

bool set_remote_tag_lookup(RemoteTagLookup lookup) {
  return installed_remote_tag_lookup().set(std::move(lookup));
}

// The separator itself goes between the atoms, so no escape depends on git's parsing.
RefLineFormat reference_line_format(std::initializer_list<std::string_view> atoms) {
  // Static, so the separator text outlives this call, and ended by a null so that it reads as a
  // one-character string.
  static constexpr char kSeparatorText[] = {kFieldSeparator, '\0'};
  return {std::vector<std::string_view>(atoms), kSeparatorText};
}

// The fields are views into `output`, so the text behind it must outlive the records. One line
// with a wrong field count discards all records, not just that line.
std::optional<std::vector<std::vector<std::string_view>>> split_reference_records(
    std::string_view output, std::size_t fields) {
  std::vector<std::vector<std::string_view>> records;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // The last line may lack its newline: `end` is then npos, the line is the whole rest, and the
    // loop ends.
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string_view> record;
    record.reserve(fields);
    // Empty fields are kept, also at the end: with "|" for the separator, "a||c|" gives "a", "",
    // "c" and "". Dropping them would shift the positions the parsers rely on.
    while (true) {
      std::size_t separator = line.find(kFieldSeparator);
      record.push_back(line.substr(0, separator));
      if (separator == std::string_view::npos) break;
      line.remove_prefix(separator + 1);
    }
    if (record.size() != fields) return std::nullopt;
    records.push_back(std::move(record));
  }
  return records;
}

// Takes the seven fields in the order read_remote_references asks for them; empty output gives an
// empty list, not an error.
Result<std::vector<ReferenceEntry>> parse_remote_reference_records(std::string_view output) {
  auto records = split_reference_records(output, kRemoteFields);
  if (!records) return std::unexpected(AppError::git_failed("unexpected remote reference output"));
  std::vector<ReferenceEntry> entries;
  for (const auto& fields : *records) {
    if (!fields[6].empty()) continue;  // origin/HEAD and other symbolic names
    ReferenceEntry entry = entry_from_fields(fields, ReferenceKind::remote);
    entry.local = false;
    ReferencePersonFields head = parse_reference_person_fields(fields[3], fields[4], fields[5]);
    entry.head_authored_at = head.date;
    entry.head_author_name = std::move(head.name);
    entry.head_author_email = std::move(head.email);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::vector<ReferenceEntry>> parse_local_branch_records(
    std::string_view output, std::unordered_map<std::string, std::string>& upstream_targets) {
  auto records = split_reference_records(output, kBranchFields);
  if (!records) return std::unexpected(AppError::git_failed("unexpected branch reference output"));
  // Keyed by short name because upstream:short is looked up in this map. Assignment lets a local
  // branch replace a remote-tracking entry with the same short name.
  for (const auto& fields : *records) upstream_targets[std::string(fields[1])] = fields[2];

  std::vector<ReferenceEntry> entries;
  for (const auto& fields : *records) {
    ReferenceEntry entry = entry_from_fields(fields, ReferenceKind::branch);
    ReferencePersonFields head = parse_reference_person_fields(fields[4], fields[5], fields[6]);
    entry.head_authored_at = head.date;
    entry.head_author_name = std::move(head.name);
    entry.head_author_email = std::move(head.email);
    // Left unset when empty, which read_local_branches takes as no upstream.
    if (!fields[3].empty()) entry.upstream = std::string(fields[3]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Checks the characters first and converts afterwards; a value outside 64 bits is refused by
// from_chars and gives none.
std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Checked before the "+" is dropped, so "+-5" is refused; dropping the sign first would leave
  // "-5", which from_chars accepts.
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a "-" but no "+".
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::uint32_t> parse_reference_count(std::string_view text) {
  auto failure = [](std::string_view reason) {
    return std::unexpected(
        AppError::git_failed(fmt::format("invalid reference count: {}", reason)));
  };
  if (text.empty()) return failure("cannot parse integer from empty string");
  std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  if (digits.empty()) return failure("invalid digit found in string");
  std::uint64_t value = 0;
  // All characters are checked before any arithmetic, so a long text with a stray letter is
  // reported as an invalid digit, not as too large.
  for (char c : digits) {
    if (c < '0' || c > '9') return failure("invalid digit found in string");
  }
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the 64-bit sum from wrapping: it is at most 4294967295 before
    // a step, so at most 42949672959 after it. "4294967296" fails at its last digit, when
    // 429496729 becomes 4294967296.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return failure("number too large to fit in target type");
    }
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::uint32_t> count_revisions(const std::filesystem::path& repository,
                                      std::string_view range) {
  constexpr std::string_view kFirstParent = "--first-parent ";
  // The prefix is not passed on to git as text: it is cut off and picks which of the two count
  // commands runs, leaving the bare range as a single revision argument.
  const bool first_parent = range.starts_with(kFirstParent);
  if (first_parent) range.remove_prefix(kFirstParent.size());
  const std::vector<std::string> revisions = {std::string(range)};
  std::string output = VM_TRY(
      run_git_trimmed_stdout(first_parent ? first_parent_commit_count_run(repository, revisions)
                                          : commit_count_run(repository, revisions)));
  return parse_reference_count(output);
}

std::optional<std::string> bare_reference_email(std::string_view text) {
  // Blanks go first, as they would hide the brackets from the two loops: " <a@b> " becomes "<a@b>"
  // and then "a@b", while "<>" ends up empty and gives none.
  text = trim_unicode_space(text);
  while (text.starts_with('<')) text.remove_prefix(1);
  while (text.ends_with('>')) text.remove_suffix(1);
  return text_unless_empty(text);
}

ReferencePersonFields parse_reference_person_fields(std::string_view date, std::string_view name,
                                                    std::string_view email) {
  // Each part is missing or present on its own; an unreadable date does not drop the name or the
  // email.
  return {parse_i64(date), text_unless_empty(name), bare_reference_email(email)};
}

void map_reference_names(const std::vector<ReferenceEntry>& entries,
                         std::unordered_map<std::string, std::string>& names) {
  // A later entry with the same display name replaces the earlier target.
  for (const ReferenceEntry& entry : entries) names[entry.display_name] = entry.target;
}

// Used for real for-each-ref output and for the lines the decoration path composes, so both must
// follow the same field order.
Result<std::vector<ReferenceEntry>> parse_tag_reference_records(std::string_view output,
                                                                const RemoteTagsMap& remote_tags) {
  auto records = split_reference_records(output, kTagFields);
  if (!records) return std::unexpected(AppError::git_failed("unexpected tag reference output"));
  std::vector<ReferenceEntry> entries;
  entries.reserve(records->size());
  for (const auto& fields : *records) {
    ReferenceEntry entry = entry_from_fields(fields, ReferenceKind::tag);
    // objecttype is that of the object the reference itself names, so "tag" means a tag object
    // stands between the name and the commit.
    bool annotated = fields[4] == "tag";
    ReferencePersonFields tagger = parse_reference_person_fields(fields[5], fields[6], fields[7]);
    ReferencePersonFields committer =
        parse_reference_person_fields(fields[8], fields[9], fields[10]);
    // An annotated tag speaks for itself; a lightweight one through its commit.
    const ReferencePersonFields& first = annotated ? tagger : committer;
    // The fallback works field by field: a date missing from the first person is taken from the
    // second even when the name comes from the first.
    const ReferencePersonFields& second = annotated ? committer : tagger;
    if (annotated) entry.peeled_target = text_unless_empty(fields[3]);
    entry.tag_created_at = first.date ? first.date : second.date;
    entry.tag_author_name = first.name ? first.name : second.name;
    entry.tag_author_email = first.email ? first.email : second.email;

    // Remote records are compared with the peeled object where there is one, otherwise with the
    // target itself.
    const std::string& commit = entry.peeled_target ? *entry.peeled_target : entry.target;
    auto remote = remote_tags.find(entry.display_name);
    if (remote != remote_tags.end()) {
      for (const RemoteTagRecord& record : remote->second) {
        // A remote tag of the same name counts only if it names the same object: with v1 at A here
        // and at B on origin, origin is not listed for it.
        if (record.target == commit) entry.remote_names.push_back(record.remote);
      }
      if (const RemoteTagRecord* chosen =
              find_named_entry_preferring_origin(remote->second, commit)) {
        // All three are replaced together, even by absent values, so a remote's date is not shown
        // beside a local name.
        entry.tag_created_at = chosen->date;
        entry.tag_author_name = chosen->author_name;
        entry.tag_author_email = chosen->author_email;
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<ReferenceEntry> join_reference_listing(std::vector<ReferenceEntry> branches,
                                                   std::vector<ReferenceEntry> remotes,
                                                   std::vector<ReferenceEntry> tags) {
  std::vector<ReferenceEntry> all = std::move(branches);
  // One allocation for the total, so the appends below do not regrow the vector.
  all.reserve(all.size() + remotes.size() + tags.size());
  for (ReferenceEntry& entry : remotes) all.push_back(std::move(entry));
  for (ReferenceEntry& entry : tags) all.push_back(std::move(entry));
  sort_references_for_listing(all);
  return all;
}

namespace {

// The remote-tracking branches and the local ones, whose upstreams they are.
struct ReadHeads {
  std::vector<ReferenceEntry> remotes;
  std::vector<ReferenceEntry> branches;
};

// The order matters: the remote-tracking targets must be in the map before the local branches are
// read, or their upstreams would not be found and the counts would stay 0.
Result<ReadHeads> read_heads(const std::filesystem::path& repository) {
  ReadHeads heads;
  heads.remotes = VM_TRY(read_remote_references(repository));
  std::unordered_map<std::string, std::string> upstream_targets;
  map_reference_names(heads.remotes, upstream_targets);
  heads.branches = VM_TRY(read_local_branches(repository, upstream_targets));
  return heads;
}

}  // namespace

Result<std::vector<ReferenceEntry>> read_references_with_git(
    const std::filesystem::path& repository, const RemoteTagLookup& remote_tags) {
  ReadHeads heads = VM_TRY(read_heads(repository));
  // Read before the tags are parsed, since the parser needs the map. A failed check for tags
  // leaves it empty instead of ending the listing.
  RemoteTagsMap tags_at_remotes = remote_tags_if_any_tag(repository, remote_tags);
  std::string tag_output = VM_TRY(run_git_trimmed_stdout(for_each_ref_run(
      repository,
      reference_line_format({"refname", "refname:short", "objectname", "*objectname", "objecttype",
                             "taggerdate:unix", "taggername", "taggeremail", "committerdate:unix",
                             "committername", "committeremail"}),
      {"refs/tags"})));
  std::vector<ReferenceEntry> tags =
      VM_TRY(parse_tag_reference_records(tag_output, tags_at_remotes));
  return join_reference_listing(std::move(heads.branches), std::move(heads.remotes),
                                std::move(tags));
}

namespace {

// Tag name to the object it peels to at last, from show-ref's "<id> <name>^{}" lines.
Result<PeeledTags> read_peeled_tags(const std::filesystem::path& repository) {
  // Uses run_git, not the trimmed helper, because the exit code has to be examined here.
  GitOutput output = VM_TRY(run_git(peeled_tags_run(repository)));
  std::unordered_map<std::string, std::string> peeled;
  // show-ref exits with 1 when no reference matches, so this with no output means a repository
  // without tags. A run that was stopped is not taken for that.
  if (output.exit_code == 1 && output.stdout_bytes.empty() && !output.stopped) return peeled;
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  std::string_view rest = output.stdout_bytes;
  // A tag object gets two lines, its own and one with this suffix. Only the second is used: "abc
  // refs/tags/v1^{}" stores "abc" under "refs/tags/v1". A tag missing from the map is therefore
  // lightweight.
  constexpr std::string_view kPeeled = "^{}";
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
      return std::unexpected(AppError::git_failed("unexpected show-ref output"));
    std::string_view name = line.substr(space + 1);
    if (name.ends_with(kPeeled))
      peeled[std::string(name.substr(0, name.size() - kPeeled.size()))] = line.substr(0, space);
  }
  return peeled;
}

}  // namespace

Result<DecorationReferences> read_decoration_references_with_git(
    const std::filesystem::path& repository, ShownTagPeels& kept,
    const RemoteTagLookup& remote_tags) {
  // The tags without any field that reads their objects (even "objecttype" does), or looks up
  // names (the short name does: see `short_reference_names`); which are annotated, and what
  // they peel to, from show-ref, which takes that from packed-refs where git recorded it there.
  // All beside the heads: each run waits on nothing of another's. Where show-ref answered for
  // the repository before, it runs only once the tags turn out to have moved since.
  auto tags_read = start_beside([&repository] {
    // The path is captured by reference, here and through std::cref below, so it must stay alive
    // until these runs have ended.
    return run_git_trimmed_stdout(for_each_ref_run(
        repository, reference_line_format({"refname", "objectname"}), {"refs/tags"}));
  });
  std::optional<std::future<Result<PeeledTags>>> peeled_read;
  if (!kept.keeps()) peeled_read = start_beside(read_peeled_tags, std::cref(repository));
  auto collisions_read = start_beside(read_short_name_collisions, std::cref(repository));
  // Runs on the calling thread while the others work, and its error is the first to be returned.
  ReadHeads heads = VM_TRY(read_heads(repository));
  std::string tag_output = VM_TRY(tags_read.get());
  auto records = split_reference_records(tag_output, 2);
  if (!records) return std::unexpected(AppError::git_failed("unexpected tag reference output"));
  std::vector<ListedTag> listed;
  listed.reserve(records->size());
  for (const std::vector<std::string_view>& fields : *records)
    listed.emplace_back(fields[0], fields[1]);
  // The kept answer is asked for with the names and ids just listed, so it can only be judged
  // after that run has ended.
  std::optional<PeeledTags> peeled = kept.kept(listed);
  if (!peeled) {
    // Waits for the run started above if there was one; otherwise the tags have moved since the
    // kept answer, and show-ref runs now.
    peeled = peeled_read ? VM_TRY(peeled_read->get()) : VM_TRY(read_peeled_tags(repository));
    kept.keep(listed, *peeled);
  }
  ShortNameCollisions collisions = VM_TRY(collisions_read.get());
  std::vector<std::string> names;
  names.reserve(records->size());
  // Same order as the records: the loop below uses one index for records, names and short names.
  for (const ListedTag& tag : listed) names.push_back(tag.first);
  std::vector<std::string> short_names =
      VM_TRY(short_reference_names(repository, collisions, names));
  DecorationReferences read;
  std::string tag_text;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const std::vector<std::string_view>& fields = (*records)[i];
    // Only the listing tells a tag of a tree from a tag of a commit; decorations need not.
    std::string_view type = "commit";
    std::string peeled_id;
    if (auto found = peeled->find(names[i]); found != peeled->end()) {
      type = "tag";
      peeled_id = found->second;
      // The peeled id comes from show-ref, not from reading the tag object here, so the name is
      // handed on to be confirmed.
      read.unconfirmed_peels.push_back(names[i]);
    }
    // Builds the 11 fields the tag parser expects: five values, then six empty ones for the tagger
    // and committer. With "|" for the separator, a lightweight tag gives
    // "refs/tags/v1|v1|abc||commit||||||". Dates and people can then come only from a remote
    // record.
    tag_text += fmt::format("{1}{0}{2}{0}{3}{0}{4}{0}{5}{0}{0}{0}{0}{0}{0}\n", kFieldSeparator,
                            fields[0], short_names[i], fields[1], peeled_id, type);
  }
  RemoteTagsMap tags_at_remotes;
  // The listing already shows whether there are tags, so the extra run of remote_tags_if_any_tag
  // is not needed.
  if (!records->empty())
    tags_at_remotes = remote_tags ? remote_tags(repository) : lookup_remote_tags(repository);
  std::vector<ReferenceEntry> tags = VM_TRY(parse_tag_reference_records(tag_text, tags_at_remotes));
  read.references =
      join_reference_listing(std::move(heads.branches), std::move(heads.remotes), std::move(tags));
  return read;
}

Result<bool> tag_peels_hold_by_git(const std::filesystem::path& repository,
                                   std::span<const TagPeel> tags) {
  // Nothing to confirm, and for-each-ref without a pattern would list every reference.
  if (tags.empty()) return true;
  // Keys and values are views into `tags`, which outlives the map. For a repeated name, emplace
  // keeps the first peel.
  std::unordered_map<std::string_view, std::string_view> peeled;
  std::vector<std::string> names;
  for (const TagPeel& tag : tags) {
    peeled.emplace(tag.name, tag.peeled);
    names.push_back(tag.name);
  }
  std::string output = VM_TRY(run_git_trimmed_stdout(
      named_refs_run(repository, reference_line_format({"refname", "*objectname"}), names)));
  auto records = split_reference_records(output, 2);
  if (!records) return std::unexpected(AppError::git_failed("unexpected tag reference output"));
  std::size_t confirmed = 0;
  for (const std::vector<std::string_view>& fields : *records) {
    auto found = peeled.find(fields[0]);
    if (found == peeled.end()) continue;  // a tag below one of the names
    // One tag naming another object settles the answer for all. A tag that has become lightweight
    // also ends here, as its "*objectname" is empty.
    if (found->second != fields[1]) return false;
    ++confirmed;
  }
  // A deleted tag prints no line, so only the count reveals it: of three names with one gone, 2
  // are confirmed and the answer is false. The map's size is used because repeated names share one
  // entry.
  return confirmed == peeled.size();
}

}  // namespace vellumark
