/*
 * Builds a snapshot of HEAD, the listed references and the repository directories with libgit2,
 * and gives it up whenever git itself might answer differently. Each step returns a Result, and
 * VM_TRY passes a refusal with its short code straight up to the caller. The entry point at the
 * end runs the blocker check, the reading and the final comparison, in that order, inside
 * try_library_road. Its caller sees just a finished inspection or nothing.
 */
#include "repository/library/libgit2_inspection.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/read_backend.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using libgit2::refuse;

// Describes the log record for this read; try_library_road receives it along with the work to run.
constexpr libgit2::ReadRecord kInspectionRecord{
    .kind = "read_backend", .trailer = " scope=repository_inspection", .names_reason = true};

// References outside these three namespaces, such as refs/stash, are left out of the result,
// though their names still have to be valid UTF-8.
constexpr std::array<std::string_view, 3> kListedPrefixes = {"refs/heads/", "refs/remotes/",
                                                             "refs/tags/"};

bool is_listed_reference(std::string_view name) {
  return std::ranges::any_of(kListedPrefixes,
                             [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// The symbolic target as text; nothing for a direct reference, a refusal for non-UTF-8.
Result<std::optional<std::string>> symbolic_target_text(git_reference* reference,
                                                        std::string_view code) {
  // The returned pointer belongs to the reference, so the text is copied into an owned string
  // before it leaves the function.
  const char* target = git_reference_symbolic_target(reference);
  if (!target) return std::nullopt;
  // The code comes from the caller, so a bad HEAD target and a bad reference target are told apart
  // by the same helper.
  if (!text::is_valid_utf8(target)) return refuse(code);
  return std::optional<std::string>(target);
}

bool text_path(const std::filesystem::path& path) { return text::is_valid_utf8(path.native()); }

// Swaps the system's error message for one fixed code, so a refusal reason stays a short word
// whichever directory failed.
Result<std::filesystem::path> canonical_or_refuse(const std::filesystem::path& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return refuse("canonical_path");
  return *canonical;
}

}  // namespace

void sort_references_by_name(std::vector<LibraryReferenceEntry>& entries) {
  std::ranges::stable_sort(entries, {}, &LibraryReferenceEntry::name);
}

std::expected<std::filesystem::path, std::string> canonical_path(
    const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  // Callers get the system's wording here; inside this file canonical_or_refuse replaces it with a
  // code.
  if (error) return std::unexpected(error.message());
  return canonical;
}

Result<LibraryRepositoryInspection> inspect_repository_with_libgit2(
    const std::filesystem::path& inspected) {
  // Checked before the repository is opened, and the refusal carries the text returned by the
  // environment check itself.
  if (auto reason = find_unsupported_git_environment_variable()) return refuse(*reason);
  auto opened = libgit2::open_repository(inspected);
  if (!opened) return refuse("open_failed");
  libgit2::Repository repository = std::move(*opened);
  // Comes before references are read, so an unsupported object format stops the inspection before
  // an id is turned into text.
  if (!libgit2::require_sha1_objects(repository.get())) return refuse("object_format");

  LibraryRepositoryInspection inspection;
  auto head_lookup =
      libgit2::acquire<libgit2::Reference>(git_reference_lookup, repository.get(), "HEAD");
  if (!head_lookup) return refuse("head_lookup");
  libgit2::Reference head = std::move(*head_lookup);
  // A non-UTF-8 target returns from the function here; a detached HEAD is no refusal and stores an
  // empty optional.
  inspection.head_symbolic_target = VM_TRY(symbolic_target_text(head.get(), "head_not_utf8"));

  git_reference* raw_resolved = nullptr;
  int resolved = git_reference_resolve(&raw_resolved, head.get());
  // The handle is built before the result is examined, so all three branches below share one
  // owner; raw_resolved starts as null for the case where nothing is resolved.
  libgit2::Reference resolved_head(raw_resolved);
  // Both conditions are needed: a symbolic HEAD without a target is a branch before its first
  // commit, while the same error for a direct HEAD falls through to "head_resolve".
  if (resolved == GIT_ENOTFOUND && inspection.head_symbolic_target) {
    // An unborn branch: HEAD names a branch with no commit yet.
  } else if (resolved != 0) {
    return refuse("head_resolve");
  } else {
    const git_oid* id = git_reference_target(resolved_head.get());
    if (!id) return refuse("head_not_direct");
    inspection.head_commit = libgit2::object_id_text(*id);
  }

  auto iterated =
      libgit2::acquire<libgit2::ReferenceIterator>(git_reference_iterator_new, repository.get());
  if (!iterated) return refuse("reference_iterator");
  libgit2::ReferenceIterator iterator = std::move(*iterated);
  while (true) {
    git_reference* raw_reference = nullptr;
    int next = git_reference_next(&raw_reference, iterator.get());
    // The end of the list has its own code and must be tested first, since it is nonzero and would
    // otherwise be refused as an error on the next line.
    if (next == GIT_ITEROVER) break;
    if (next != 0) return refuse("reference_iterator");
    libgit2::Reference reference(raw_reference);
    std::string_view name = git_reference_name(reference.get());
    if (!text::is_valid_utf8(name)) return refuse("reference_not_utf8");
    if (!is_listed_reference(name)) continue;
    auto symbolic = VM_TRY(symbolic_target_text(reference.get(), "reference_not_utf8"));
    // A direct reference is its own resolution; resolving it would read it a second time.
    libgit2::Reference resolved;
    // A symbolic reference such as refs/remotes/origin/HEAD stores a name and no id, so it has to
    // be followed to the direct reference at its end.
    if (symbolic) {
      auto target = libgit2::acquire<libgit2::Reference>(git_reference_resolve, reference.get());
      if (!target) return refuse("reference_resolve");
      resolved = std::move(*target);
    }
    // resolved stays empty for a direct reference, so the id is taken from whichever handle really
    // holds one. The id lives inside that handle, which is why resolved is declared outside the if
    // block.
    const git_oid* id = git_reference_target(symbolic ? resolved.get() : reference.get());
    if (!id) return refuse("reference_not_direct");
    inspection.references.push_back({std::string(name), libgit2::object_id_text(*id), symbolic});
  }
  // The iterator's order is not relied on; sorting by name gives the result one fixed order.
  sort_references_by_name(inspection.references);

  inspection.git_directory = VM_TRY(canonical_or_refuse(git_repository_path(repository.get())));
  // Equals the git directory in an ordinary repository; in a linked worktree it is the main
  // repository's directory, where branches and tags are kept.
  inspection.common_directory =
      VM_TRY(canonical_or_refuse(git_repository_commondir(repository.get())));
  inspection.bare = git_repository_is_bare(repository.get()) != 0;
  if (const char* workdir = git_repository_workdir(repository.get()))
    inspection.working_directory = VM_TRY(canonical_or_refuse(workdir));
  return inspection;
}

namespace {

// Why git could answer differently from the library data; nothing when it cannot.
Result<void> refuse_library_data(const std::filesystem::path& inspected,
                                 const LibraryRepositoryInspection& inspection) {
  // A bare repository is normally opened through its git directory, so the comparison applies to
  // the others alone: starting at /repo/.git is refused, starting at /repo/src is not.
  if (!inspection.bare) {
    // An inspection started on the git directory itself is left to git.
    std::filesystem::path canonical = VM_TRY(canonical_or_refuse(inspected));
    if (canonical == inspection.git_directory) return refuse("git_directory_opened");
  }
  // The reading keeps native path bytes, so paths that cannot be expressed as text are turned away
  // here.
  if (!text_path(inspection.git_directory) || !text_path(inspection.common_directory))
    return refuse("path_not_utf8");
  if (inspection.working_directory && !text_path(*inspection.working_directory))
    return refuse("path_not_utf8");
  // A detached HEAD has no branch name to shorten and skips these checks.
  if (inspection.head_symbolic_target) {
    constexpr std::string_view kHeads = "refs/heads/";
    const std::string& target = *inspection.head_symbolic_target;
    if (!target.starts_with(kHeads)) return refuse("head_outside_branches");
    std::string short_name = target.substr(kHeads.size());
    // git shortens HEAD to a name that a tag or a remote-tracking ref would make ambiguous.
    for (const LibraryReferenceEntry& entry : inspection.references) {
      // With HEAD on "refs/heads/v1", short_name is "v1", and an entry "refs/tags/v1" is enough to
      // refuse. The loop relies on the listed prefixes covering both tags and remotes.
      if (entry.name == "refs/tags/" + short_name || entry.name == "refs/remotes/" + short_name)
        return refuse("ambiguous_head_name");
    }
  }
  return {};
}

}  // namespace

std::optional<LibraryRepositoryInspection> try_libgit2_repository_inspection(
    const std::filesystem::path& inspected) {
  // Leaves before try_library_road, so a read meant for the git command line produces no record
  // from here.
  if (!libgit2_is_read_backend()) return std::nullopt;
  auto accepted =
      libgit2::try_library_road(kInspectionRecord, [&]() -> Result<LibraryRepositoryInspection> {
        // The blocker is asked first, so a blocked read never opens the repository.
        if (auto reason = libgit2_read_blocker()) return refuse(*reason);
        LibraryRepositoryInspection inspection = VM_TRY(inspect_repository_with_libgit2(inspected));
        // Produces no value; it matters for its early return, which keeps a doubtful inspection
        // from being accepted.
        VM_TRY(refuse_library_data(inspected, inspection));
        return inspection;
      });
  // The refusal is not handed on: for the caller an empty result simply means asking git instead.
  if (!accepted) return std::nullopt;
  return std::move(*accepted);
}

}  // namespace vellumark
