/*
 * Reads local branches, remote-tracking references and tags in one pass over libgit2's reference
 * iterator and joins them into one list. Remote-tracking references become entries at once, while
 * branches and tags are collected as record text and parsed after the pass, when the targets a
 * branch may track are known. One reading serves two callers, told apart by the pointer to kept
 * tag objects: null asks for the full listing with people and dates, anything else for the lighter
 * decoration form. A refusal at any step ends the whole reading, so no partial list is returned.
 */
#include "references/library/reference_library_reader.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "errors/try.h"
#include "libgit2/objects.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "references/library/branch_upstreams.h"
#include "references/library/tag_object_facts.h"
#include "references/reference_listing.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using libgit2::acquire;
using libgit2::refuse;
using libgit2::refuse_with_library_error;

// Each prefix keeps its closing slash, so cutting off its length leaves the short name:
// "refs/heads/x" loses 11 characters and leaves "x".
constexpr std::string_view kHeads = "refs/heads/";
constexpr std::string_view kRemotes = "refs/remotes/";
constexpr std::string_view kTags = "refs/tags/";
constexpr std::string_view kAmbiguous = "Ambiguous short reference names require CLI";

// Time, name and "<email>" of one person; three empty texts when there is none.
using PersonFields = std::array<std::string, 3>;

// A signature without an email still gives "<>" as its third text, unlike a missing signature. The
// time is the count of seconds alone; the zone offset is dropped.
Result<PersonFields> signature_person_fields(const git_signature* signature) {
  if (signature == nullptr) return PersonFields{};
  const char* name = signature->name ? signature->name : "";
  const char* email = signature->email ? signature->email : "";
  if (!text::is_valid_utf8(name) || !text::is_valid_utf8(email))
    return refuse("Non-UTF-8 signature");
  return PersonFields{std::to_string(signature->when.time), name, std::string("<") + email + ">"};
}

// The author or committer of a commit; nothing for any other object.
Result<PersonFields> read_reference_head_signature(git_object* object, bool author) {
  if (git_object_type(object) != GIT_OBJECT_COMMIT) return PersonFields{};
  // The type check above is what makes this cast valid. The texts are copied into the result, so
  // they outlive the commit.
  const auto* commit = reinterpret_cast<const git_commit*>(object);
  return signature_person_fields(author ? git_commit_author(commit) : git_commit_committer(commit));
}

// Empty when the name lies outside the three namespaces. The view is of a constant, not of `name`,
// so it stays valid after the reference is freed.
std::string_view reference_namespace(std::string_view name) {
  for (std::string_view prefix : {kHeads, kRemotes, kTags}) {
    if (name.starts_with(prefix)) return prefix;
  }
  return {};
}

void append_person(std::vector<std::string>& fields, PersonFields person) {
  for (std::string& field : person) fields.push_back(std::move(field));
}

// Takes the full name, short name and target and brings them to 11 fields: peeled id, type, three
// for the tagger, three for the committer. Both branches must add the same number of fields, since
// the parser of these lines is shared with the decoration form.
Result<std::string> tag_record_line(git_repository* repository, git_object* object,
                                    std::vector<std::string> fields) {
  if (git_object_type(object) == GIT_OBJECT_TAG) {
    const auto* tag = reinterpret_cast<const git_tag*>(object);
    const git_oid* peeled = git_tag_target_id(tag);
    // The type alone: reading the tagged commit whole for it cost as much as the tag itself.
    libgit2::Odb odb = VM_TRY(acquire<libgit2::Odb>(git_repository_odb, repository));
    std::size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_odb_read_header(&size, &type, odb.get(), peeled) != 0)
      return refuse_with_library_error();
    // One step of peeling is all this line can express, so a tag that names another tag refuses
    // the whole reading.
    if (type == GIT_OBJECT_TAG) return refuse("Nested tag peeling requires CLI semantics");
    fields.push_back(libgit2::object_id_text(*peeled));
    fields.emplace_back("tag");
    append_person(fields, VM_TRY(signature_person_fields(git_tag_tagger(tag))));
  } else {
    // The empty peeled id holds its place, so that the type stays the fifth field.
    fields.emplace_back();
    fields.emplace_back("commit");
    append_person(fields, PersonFields{});
  }
  // An annotated tag object has no committer; a lightweight tag gets its commit's.
  append_person(fields, VM_TRY(read_reference_head_signature(object, false)));
  return format_reference_record_line(fields);
}

// The listing's texts as the iteration over the references builds them.
struct ReadReferences {
  std::vector<ReferenceEntry> remotes;
  std::string branch_text;
  std::string tag_text;
  // Tags whose peeled id was taken from packed-refs without opening the tag object. Filled by the
  // decoration reading alone; tag_peels_hold_by_libgit2 can check such peels later.
  std::vector<std::string> unconfirmed_peels;  // full names
};

// A tag's record line as decorations take it, without its people: of an annotated tag, the
// object it names.
Result<std::string> decoration_record_line(std::vector<std::string> fields, bool annotated,
                                           const git_oid& peeled) {
  fields.push_back(annotated ? libgit2::object_id_text(peeled) : std::string());
  fields.emplace_back(annotated ? "tag" : "commit");
  // Three fields came in and two were added, so this appends six empty ones where tag_record_line
  // puts the tagger and the committer.
  fields.resize(11);
  return format_reference_record_line(fields);
}

// A tag packed-refs does not peel: what its object is, from what was read of it before where it
// was (see `tag_object_facts`).
Result<std::string> unpeeled_tag_record_line(git_repository* repository, git_odb* odb,
                                             const git_oid& target, std::vector<std::string> fields,
                                             KeptTagObjects& kept) {
  TagObjectFacts facts = VM_TRY(tag_object_facts(repository, odb, target, kept));
  // Refused with the same text as in tag_record_line, so both readings turn down nested tags
  // alike.
  if (facts.names_a_tag) return refuse("Nested tag peeling requires CLI semantics");
  return decoration_record_line(std::move(fields), facts.annotated, facts.peeled);
}

// `kept` is what decorations know of tag objects; a listing reads every tag's object.
Result<ReadReferences> read_each_reference(git_repository* repository, git_config* config,
                                           KeptTagObjects* kept) {
  // `kept` is dereferenced only where `listing` is false, so the null pointer of a listing is
  // never followed.
  const bool listing = kept == nullptr;
  libgit2::Odb odb = VM_TRY(acquire<libgit2::Odb>(git_repository_odb, repository));
  ReadReferences read;
  BranchUpstreams upstreams(repository, config);
  // Shared by all three namespaces: a branch "v1" and a tag "v1" collide here and refuse the
  // reading.
  std::unordered_set<std::string> seen;
  libgit2::ReferenceIterator iterator =
      VM_TRY(acquire<libgit2::ReferenceIterator>(git_reference_iterator_new, repository));
  for (;;) {
    git_reference* raw = nullptr;
    int code = git_reference_next(&raw, iterator.get());
    if (code == GIT_ITEROVER) break;
    if (code != 0) return refuse_with_library_error();
    // The handle owns this round's reference and frees it on each continue and return. `name`
    // below points into it, so whatever is kept past the round is copied into a string.
    libgit2::Reference reference(raw);
    std::string_view name = git_reference_name(reference.get());
    if (!text::is_valid_utf8(name)) return refuse("Non-UTF-8 reference name");
    // Has to come before the namespace check, which would pass over these names in silence.
    if (name.starts_with("refs/replace/"))
      return refuse("Replacement objects require CLI traversal");
    std::string_view prefix = reference_namespace(name);
    if (prefix.empty()) continue;  // HEAD, refs/stash, notes, the application's own refs
    std::string short_name(name.substr(prefix.size()));
    // git would show such names qualified ("heads/x", "tags/v1").
    if (short_name.starts_with("heads/") || short_name.starts_with("tags/") ||
        short_name.starts_with("remotes/") || !seen.insert(short_name).second)
      return refuse(kAmbiguous);

    // A symbolic reference has no target id of its own, so the id is taken from the resolved one.
    // `reference` is still needed below for the packed peel and to tell whether it was symbolic.
    libgit2::Reference resolved =
        VM_TRY(acquire<libgit2::Reference>(git_reference_resolve, reference.get()));
    const git_oid* target = git_reference_target(resolved.get());
    if (target == nullptr) return refuse("Missing reference target");
    const std::string target_text = libgit2::object_id_text(*target);
    // Stands ahead of the object lookup, so a decoration tag never reaches the code below.
    // `short_name` is moved away here, which holds because both paths out of this block go on to
    // the next reference.
    if (!listing && prefix == kTags) {
      std::vector<std::string> fields = {std::string(name), std::move(short_name), target_text};
      // packed-refs records what it peels to: the tag's object is not read.
      if (const git_oid* peeled = git_reference_target_peel(reference.get())) {
        read.tag_text += VM_TRY(decoration_record_line(std::move(fields), true, *peeled));
        read.unconfirmed_peels.emplace_back(name);
        continue;
      }
      read.tag_text += VM_TRY(
          unpeeled_tag_record_line(repository, odb.get(), *target, std::move(fields), *kept));
      continue;
    }
    // The heads' people are the listing's alone; decorations need only know the object is there,
    // as reading it would.
    libgit2::Object object;
    // For decorations `object` stays empty; the uses of it below are either guarded by `listing`
    // or in the tag branch, which only a listing reaches.
    if (listing) {
      object =
          VM_TRY(acquire<libgit2::Object>(git_object_lookup, repository, target, GIT_OBJECT_ANY));
    } else if (!git_odb_exists(odb.get(), target)) {
      return refuse("Missing reference target");
    }

    if (prefix == kRemotes) {
      // Asked of `reference`, since the resolved one is never symbolic. Its short name is already
      // in `seen`, so a local branch of the same name still counts as ambiguous.
      if (git_reference_symbolic_target(reference.get()) != nullptr) continue;  // origin/HEAD
      PersonFields person;
      if (listing) person = VM_TRY(read_reference_head_signature(object.get(), true));
      ReferenceEntry entry;
      entry.full_name = std::string(name);
      entry.display_name = std::move(short_name);
      entry.kind = ReferenceKind::remote;
      entry.target = target_text;
      entry.local = false;
      // In a decoration reading the three texts are empty here, as no head was read.
      ReferencePersonFields head = parse_reference_person_fields(person[0], person[1], person[2]);
      entry.head_authored_at = head.date;
      entry.head_author_name = std::move(head.name);
      entry.head_author_email = std::move(head.email);
      read.remotes.push_back(std::move(entry));
    } else if (prefix == kHeads) {
      // Apart from the list: a refusal returning from inside its braces would skip destroying
      // the texts already put into it.
      std::string upstream = VM_TRY(upstreams.short_name(short_name));
      // Full name, short name, target and upstream, followed by the author's three fields: seven
      // in all, with the last three empty for decorations.
      std::vector<std::string> fields = {std::string(name), short_name, target_text,
                                         std::move(upstream)};
      append_person(fields, listing ? VM_TRY(read_reference_head_signature(object.get(), true))
                                    : PersonFields{});
      read.branch_text += VM_TRY(format_reference_record_line(fields));
    } else {
      read.tag_text += VM_TRY(
          tag_record_line(repository, object.get(), {std::string(name), short_name, target_text}));
    }
  }
  return read;
}

}  // namespace

// The bare prefix "refs/tags/" is accepted and gives an empty text; "refs/tags" without the slash
// refuses.
Result<std::string> strip_reference_namespace(std::string_view full_name) {
  std::string_view prefix = reference_namespace(full_name);
  if (prefix.empty()) return refuse("Unsupported reference namespace");
  return std::string(full_name.substr(prefix.size()));
}

Result<std::string> format_reference_record_line(std::span<const std::string> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].find_first_of("\n\r\x1f") != std::string::npos)
      return refuse("Unsupported reference metadata encoding");
    // An empty field still gets its separator, so positions hold: "a", "" and "b" are written with
    // two U+001F between a and b.
    if (i > 0) line += '\x1f';
    line += fields[i];
  }
  line += '\n';
  return line;
}

Result<std::pair<std::uint32_t, std::uint32_t>> count_ahead_behind(
    std::string_view branch_target, const std::string* upstream_target,
    DivergenceCounter& counter) {
  // Comparing the texts first spares parsing the ids and walking history for a branch level with
  // its upstream.
  if (upstream_target == nullptr || *upstream_target == branch_target)
    return std::pair<std::uint32_t, std::uint32_t>{0, 0};
  git_oid branch = VM_TRY(libgit2::parse_object_id(branch_target));
  git_oid upstream = VM_TRY(libgit2::parse_object_id(*upstream_target));
  return counter.count(branch, upstream);
}

Result<std::vector<ReferenceEntry>> parse_branch_reference_records(
    std::string_view branch_text, const std::vector<ReferenceEntry>& remotes,
    DivergenceCounter& counter) {
  std::unordered_map<std::string, std::string> targets;
  map_reference_names(remotes, targets);
  // Must run before the loop: the branch lines add their own targets to the map, so that a branch
  // tracking another local branch is found too.
  std::vector<ReferenceEntry> entries = VM_TRY(parse_local_branch_records(branch_text, targets));
  for (ReferenceEntry& entry : entries) {
    // Stays null when no upstream is set or its target is not in the map, and both cases count as
    // (0, 0). The pointer goes into the map, which must not change while it is in use.
    const std::string* upstream_target = nullptr;
    if (entry.upstream) {
      auto found = targets.find(*entry.upstream);
      if (found != targets.end()) upstream_target = &found->second;
    }
    std::tie(entry.ahead, entry.behind) =
        VM_TRY(count_ahead_behind(entry.target, upstream_target, counter));
  }
  return entries;
}

namespace {

Result<DecorationReferences> read_with_libgit2(const std::filesystem::path& repository,
                                               const RemoteTagLookup& remote_tags,
                                               KeptTagObjects* kept) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  // These two checks come before any reference is read, as both the counts and the ids written
  // below depend on them.
  VM_TRY(libgit2::refuse_rewritten_history(opened.get(), "Shallow/grafted traversal requires CLI"));
  VM_TRY(libgit2::require_sha1_objects(opened.get()));
  // A snapshot keeps the settings the same for the whole pass, even if the config files change
  // meanwhile.
  libgit2::Config config =
      VM_TRY(acquire<libgit2::Config>(git_repository_config_snapshot, opened.get()));
  ReadReferences read = VM_TRY(read_each_reference(opened.get(), config.get(), kept));

  // Works on the opened repository and must not outlive it. One counter serves every branch, so
  // commits parsed for one are there for the next.
  DivergenceCounter counter(opened.get());
  std::vector<ReferenceEntry> branches =
      VM_TRY(parse_branch_reference_records(read.branch_text, read.remotes, counter));
  RemoteTagsMap tags_at_remotes;
  if (!read.tag_text.empty())
    tags_at_remotes = remote_tags ? remote_tags(repository) : lookup_remote_tags(repository);
  std::vector<ReferenceEntry> tags =
      VM_TRY(parse_tag_reference_records(read.tag_text, tags_at_remotes));
  // Short names are unique within the reading, so libgit2's iteration order does not show.
  return DecorationReferences{
      join_reference_listing(std::move(branches), std::move(read.remotes), std::move(tags)),
      std::move(read.unconfirmed_peels)};
}

}  // namespace

Result<std::vector<ReferenceEntry>> read_references_with_libgit2(
    const std::filesystem::path& repository, const RemoteTagLookup& remote_tags) {
  // Null selects the full listing, which leaves the list of unconfirmed peels empty, so nothing is
  // lost by taking the references alone.
  return VM_TRY(read_with_libgit2(repository, remote_tags, nullptr)).references;
}

Result<bool> tag_peels_hold_by_libgit2(const std::filesystem::path& repository,
                                       std::span<const TagPeel> tags) {
  if (tags.empty()) return true;
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  for (const TagPeel& tag : tags) {
    git_oid target = VM_TRY(libgit2::parse_object_id(tag.target));
    libgit2::Tag object = VM_TRY(acquire<libgit2::Tag>(git_tag_lookup, opened.get(), &target));
    // Compares one step only. For a tag A naming a tag B that names a commit C, the object gives
    // B, so a recorded peel of C answers false. The first mismatch ends the check.
    if (libgit2::object_id_text(*git_tag_target_id(object.get())) != tag.peeled) return false;
  }
  return true;
}

Result<DecorationReferences> read_decoration_references_with_libgit2(
    const std::filesystem::path& repository, KeptTagObjects& kept,
    const RemoteTagLookup& remote_tags) {
  return read_with_libgit2(repository, remote_tags, &kept);
}

}  // namespace vellumark
