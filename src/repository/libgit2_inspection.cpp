/*
 * Reads a repository's HEAD, references and directories through libgit2 and decides whether that
 * reading may stand in for git's own answer. Control enters at the last function, which consults
 * the backend choice and the blocker, runs the inspection, and then passes the result through a
 * second check for cases where git could answer differently. A failure at either stage becomes a
 * short reason code and an empty result. Once libgit2 is the chosen backend, the outcome is
 * written as one diagnostic record with its elapsed time.
 */
#include "repository/libgit2_inspection.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "repository/libgit2_handles.h"
#include "repository/read_backend.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The trailing slashes matter: "refs/heads/main" matches, while "refs/headsmain", "refs/stash" and
// "refs/notes/commits" do not.
constexpr std::array<std::string_view, 3> kListedPrefixes = {"refs/heads/", "refs/remotes/",
                                                             "refs/tags/"};

bool is_listed_reference(std::string_view name) {
  return std::ranges::any_of(kListedPrefixes,
                             [name](std::string_view prefix) { return name.starts_with(prefix); });
}

std::string object_id_text(const git_oid* id) {
  // One byte more than the hex digits leaves room for the terminating NUL that git_oid_tostr
  // writes, so the buffer converts directly to a string.
  char hex[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(hex, sizeof hex, id);
  return hex;
}

// The symbolic target as text; nothing for a direct reference, an error for non-UTF-8.
std::expected<std::optional<std::string>, bool> symbolic_target_text(git_reference* reference) {
  const char* target = git_reference_symbolic_target(reference);
  if (!target) return std::nullopt;
  // The false carries no meaning of its own; the caller picks the reason code, "head_not_utf8" for
  // HEAD and "reference_not_utf8" for a listed reference.
  if (!text::is_valid_utf8(target)) return std::unexpected(false);
  return std::optional<std::string>(target);
}

// Treats a missing extensions.objectformat key as SHA-1, which is git's default. A configuration
// that cannot be opened, a failed read or another value such as "sha256" all give false, so doubt
// ends in a refusal.
bool object_format_is_sha1(git_repository* repository) {
  git_config* raw_config = nullptr;
  if (git_repository_config(&raw_config, repository) != 0) return false;
  libgit2::Config config(raw_config);
  libgit2::Buffer value;
  int found = git_config_get_string_buf(value.get(), config.get(), "extensions.objectformat");
  if (found == GIT_ENOTFOUND) return true;
  return found == 0 && std::string_view(value.text()) == "sha1";
}

bool text_path(const std::filesystem::path& path) { return text::is_valid_utf8(path.native()); }

}  // namespace

void sort_references_by_name(std::vector<LibraryReferenceEntry>& entries) {
  // Strings compare by byte, so "refs/heads/Z" sorts before "refs/heads/a", and "refs/heads/a-b"
  // before "refs/heads/a/b" because '-' is 0x2D and '/' is 0x2F.
  std::ranges::stable_sort(entries, {}, &LibraryReferenceEntry::name);
}

// Resolves symbolic links and dot components, which requires the path to exist. The error_code
// overload turns a missing path into a returned message instead of an exception.
std::expected<std::filesystem::path, std::string> canonical_path(
    const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(error.message());
  return canonical;
}

LibraryInspectionOutcome inspect_repository_with_libgit2(const std::filesystem::path& inspected) {
  if (auto reason = find_unsupported_git_environment_variable()) return std::unexpected(*reason);
  libgit2::ensure_initialized();
  git_repository* raw_repository = nullptr;
  // With flags 0 and no ceiling directories, libgit2 also searches the parent folders, so a path
  // deep inside a working tree opens the repository around it.
  if (git_repository_open_ext(&raw_repository, inspected.c_str(), 0, nullptr) != 0) {
    return std::unexpected("open_failed");
  }
  // Ownership passes to the handle as soon as the open succeeds, so the many early returns below
  // still free the repository.
  libgit2::Repository repository(raw_repository);
  if (!object_format_is_sha1(repository.get())) return std::unexpected("object_format");

  LibraryRepositoryInspection inspection;
  git_reference* raw_head = nullptr;
  // A plain lookup leaves HEAD unresolved, so the branch name it points to can be read before the
  // commit is looked up.
  if (git_reference_lookup(&raw_head, repository.get(), "HEAD") != 0) {
    return std::unexpected("head_lookup");
  }
  libgit2::Reference head(raw_head);
  auto head_target = symbolic_target_text(head.get());
  if (!head_target) return std::unexpected("head_not_utf8");
  // Two layers are unpacked here: the outer one failed on bad bytes and was handled above, while
  // an empty inner one means a detached HEAD.
  inspection.head_symbolic_target = *head_target;

  git_reference* raw_resolved = nullptr;
  int resolved = git_reference_resolve(&raw_resolved, head.get());
  // Not found is acceptable only for a symbolic HEAD; head_commit then stays empty while
  // head_symbolic_target still names the branch.
  if (resolved == GIT_ENOTFOUND && inspection.head_symbolic_target) {
    // An unborn branch: HEAD names a branch with no commit yet.
  } else if (resolved != 0) {
    return std::unexpected("head_resolve");
  } else {
    libgit2::Reference resolved_head(raw_resolved);
    const git_oid* id = git_reference_target(resolved_head.get());
    if (!id) return std::unexpected("head_not_direct");
    // The id points into resolved_head, so it is turned into text before that handle goes out of
    // scope.
    inspection.head_commit = object_id_text(id);
  }

  git_reference_iterator* raw_iterator = nullptr;
  if (git_reference_iterator_new(&raw_iterator, repository.get()) != 0) {
    return std::unexpected("reference_iterator");
  }
  libgit2::ReferenceIterator iterator(raw_iterator);
  while (true) {
    git_reference* raw_reference = nullptr;
    int next = git_reference_next(&raw_reference, iterator.get());
    if (next == GIT_ITEROVER) break;
    // An iteration error discards the whole inspection, so a partly filled reference list is not
    // returned.
    if (next != 0) return std::unexpected("reference_iterator");
    libgit2::Reference reference(raw_reference);
    std::string_view name = git_reference_name(reference.get());
    // The encoding is checked before the prefix filter, so a badly encoded name outside the listed
    // prefixes also refuses the repository.
    if (!text::is_valid_utf8(name)) return std::unexpected("reference_not_utf8");
    if (!is_listed_reference(name)) continue;
    git_reference* raw_target = nullptr;
    // For a symbolic reference such as refs/remotes/origin/HEAD pointing to
    // refs/remotes/origin/main, the entry gets main's object id as target and main's full name as
    // symbolic target. One that points nowhere refuses the inspection.
    if (git_reference_resolve(&raw_target, reference.get()) != 0) {
      return std::unexpected("reference_resolve");
    }
    libgit2::Reference target(raw_target);
    auto symbolic = symbolic_target_text(reference.get());
    if (!symbolic) return std::unexpected("reference_not_utf8");
    // This is the id the reference stores, without peeling: for an annotated tag it is the tag
    // object, not the commit behind it.
    const git_oid* id = git_reference_target(target.get());
    if (!id) return std::unexpected("reference_not_direct");
    // name is a view into memory owned by reference, which is freed at the end of this pass, hence
    // the copy.
    inspection.references.push_back({std::string(name), object_id_text(id), *symbolic});
  }
  sort_references_by_name(inspection.references);

  auto git_directory = canonical_path(git_repository_path(repository.get()));
  // In a linked worktree the two differ: the git directory lies below worktrees/ inside the common
  // directory that holds the shared references.
  auto common_directory = canonical_path(git_repository_commondir(repository.get()));
  if (!git_directory || !common_directory) return std::unexpected("canonical_path");
  inspection.git_directory = *git_directory;
  inspection.common_directory = *common_directory;
  inspection.bare = git_repository_is_bare(repository.get()) != 0;
  // A bare repository has no working directory; libgit2 returns null and the field stays empty.
  if (const char* workdir = git_repository_workdir(repository.get())) {
    auto working_directory = canonical_path(workdir);
    if (!working_directory) return std::unexpected("canonical_path");
    inspection.working_directory = *working_directory;
  }
  return inspection;
}

namespace {

// Why git could answer differently from the library data; nothing when it cannot.
std::optional<std::string> library_data_refusal(const std::filesystem::path& inspected,
                                                const LibraryRepositoryInspection& inspection) {
  // A bare repository skips this check because opening its git directory is the normal way in.
  // Otherwise, inspecting /repo/.git gives a canonical path equal to git_directory and is refused,
  // while /repo passes.
  if (!inspection.bare) {
    // An inspection started on the git directory itself is left to git.
    auto canonical = canonical_path(inspected);
    if (!canonical) return "canonical_path";
    if (*canonical == inspection.git_directory) return "git_directory_opened";
  }
  if (!text_path(inspection.git_directory) || !text_path(inspection.common_directory)) {
    return "path_not_utf8";
  }
  if (inspection.working_directory && !text_path(*inspection.working_directory)) {
    return "path_not_utf8";
  }
  if (inspection.head_symbolic_target) {
    constexpr std::string_view kHeads = "refs/heads/";
    const std::string& target = *inspection.head_symbolic_target;
    if (!target.starts_with(kHeads)) return "head_outside_branches";
    // Dropping the 11 characters of "refs/heads/" turns "refs/heads/origin/main" into
    // "origin/main", which then collides with "refs/remotes/origin/main" in the loop below.
    std::string short_name = target.substr(kHeads.size());
    // git shortens HEAD to a name that a tag or a remote-tracking ref would make ambiguous.
    for (const LibraryReferenceEntry& entry : inspection.references) {
      if (entry.name == "refs/tags/" + short_name || entry.name == "refs/remotes/" + short_name) {
        return "ambiguous_head_name";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<LibraryRepositoryInspection> try_libgit2_repository_inspection(
    const std::filesystem::path& inspected) {
  // With another backend chosen, the function leaves before the timer starts and writes no record.
  if (resolve_read_backend().backend != "libgit2") return std::nullopt;
  auto started = std::chrono::steady_clock::now();
  std::optional<LibraryRepositoryInspection> inspection;
  std::optional<std::string> reason = libgit2_read_blocker();
  if (!reason) {
    auto read = inspect_repository_with_libgit2(inspected);
    if (!read) {
      reason = read.error();
    } else if (!(reason = library_data_refusal(inspected, *read))) {
      // Reached only when the assignment in the condition left reason empty, so at the end either
      // inspection or reason is set, not both.
      inspection = std::move(*read);
    }
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // The backend field follows the outcome, so a refused reading is logged as cli_fallback with its
  // reason added at the end.
  std::string detail = fmt::format("backend={} elapsed_ms={} scope=repository_inspection",
                                   inspection ? "libgit2" : "cli_fallback", elapsed.count());
  if (reason) detail += fmt::format(" reason={}", *reason);
  record_app_diagnostic("read_backend", detail);
  return inspection;
}

}  // namespace vellumark
