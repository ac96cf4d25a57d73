/*
 * Reads file contents from the index, HEAD or a commit through libgit2, without running git. A
 * path is split into checked components, resolved to a blob id by index lookup or by walking
 * trees, and the blob is then copied out and cut to size as text. Two outcomes stay apart
 * throughout: an empty optional means the path or HEAD's commit does not exist, while an error
 * means the library road declines the case. The repository handle should come from
 * open_repository_for_blob_reads, which makes the checks that the reads do not repeat.
 */
#include "working_tree/blob_library/blob_reads.h"

#include <cstring>
#include <vector>

#include "libgit2/objects.h"
#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using libgit2::refuse;
using libgit2::refuse_with_library_error;

// A backslash is a file-name character here, as it is for git on this system: it is looked up
// as it stands, never read as a separator.
Result<std::vector<std::string>> path_components(std::string_view path) {
  // The lookups take C strings, so a NUL would cut the path and find a different file.
  if (path.find('\0') != std::string_view::npos)
    return refuse("NUL bytes require CLI path error handling");
  std::string normalised(path);
  std::vector<std::string> components;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = normalised.find('/', start);
    std::string component = normalised.substr(start, slash - start);
    // The empty test also refuses an empty path, a leading or trailing slash and a doubled one:
    // "a//b" gives "a", then "".
    if (component.empty() || component == "." || component == "..")
      return refuse("Relative/directory path interpretation requires CLI");
    components.push_back(std::move(component));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return components;
}

// Components are never empty, so the test below holds back the slash only before the first one:
// {"a", "b"} becomes "a/b".
std::string joined(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& component : components) {
    if (!path.empty()) path += '/';
    path += component;
  }
  return path;
}

// An empty result means no entry at stage 0, which includes a conflicted path that has only its
// higher stages.
Result<std::optional<git_oid>> index_blob_id(git_repository* repository, const std::string& path) {
  libgit2::Index index = VM_TRY(libgit2::acquire<libgit2::Index>(git_repository_index, repository));
  std::size_t count = git_index_entrycount(index.get());
  // The whole index is scanned before the lookup: one extended or directory entry refuses the
  // read, even when the requested path is an ordinary file elsewhere.
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index.get(), i);
    if (entry->flags_extended != 0 || entry->mode == 040000)
      return refuse("Extended/sparse index requires CLI");
  }
  const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
  if (!entry) return std::optional<git_oid>();
  // On an index that ignores case the lookup can return "README" for "readme", so the exact bytes
  // are compared.
  if (std::strcmp(entry->path, path.c_str()) != 0)
    return refuse("Non-exact index path requires CLI lookup");
  // Regular files, executables and symbolic links have blobs; a submodule entry holds a commit id
  // and is refused here.
  if (entry->mode != 0100644 && entry->mode != 0100755 && entry->mode != 0120000)
    return refuse("Non-blob index entry requires CLI");
  return std::optional<git_oid>(entry->id);
}

// The tree of the revision; nothing for an unborn HEAD.
Result<std::optional<libgit2::Tree>> revision_tree(git_repository* repository,
                                                   const BlobRevision& revision) {
  if (revision.kind == BlobRevision::Kind::Head) {
    git_reference* raw_head = nullptr;
    int code = git_repository_head(&raw_head, repository);
    // Wrapped before the code is examined, so the reference is released on every return below.
    libgit2::Reference head(raw_head);
    if (code == GIT_EUNBORNBRANCH) return std::nullopt;
    if (code != 0) return refuse_with_library_error();
    libgit2::Object commit = VM_TRY(
        libgit2::acquire<libgit2::Object>(git_reference_peel, head.get(), GIT_OBJECT_COMMIT));
    return VM_TRY(libgit2::acquire<libgit2::Tree>(
        git_commit_tree, reinterpret_cast<const git_commit*>(commit.get())));
  }
  // Only a full 40-digit id is accepted; abbreviations and names such as "main" are refused and
  // not resolved here.
  if (revision.commit_id.size() != 40) return refuse("Unresolved revision requires CLI");
  git_oid id = VM_TRY(libgit2::parse_object_id(revision.commit_id));
  return VM_TRY(libgit2::tree_of_commit(VM_TRY(libgit2::lookup_commit(repository, id))));
}

// Each step replaces `tree` with the subtree of the next component: {"src", "a.c"} looks up "src"
// in the root, then "a.c" inside it. A missing name gives an empty result, while a file in the
// middle of the path is refused.
Result<std::optional<git_oid>> tree_blob_id(git_repository* repository, libgit2::Tree tree,
                                            const std::vector<std::string>& components) {
  for (std::size_t i = 0; i < components.size(); ++i) {
    const git_tree_entry* entry = git_tree_entry_byname(tree.get(), components[i].c_str());
    if (!entry) return std::optional<git_oid>();
    bool last = i + 1 == components.size();
    if (last) {
      if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB ||
          git_tree_entry_filemode(entry) == GIT_FILEMODE_COMMIT)
        return refuse("Non-blob object requires CLI");
      return std::optional<git_oid>(*git_tree_entry_id(entry));
    }
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE)
      return refuse("Non-tree path traversal requires CLI");
    // `entry` points into the current tree, so the lookup has to finish with its id before the
    // assignment releases that tree.
    tree = VM_TRY(
        libgit2::acquire<libgit2::Tree>(git_tree_lookup, repository, git_tree_entry_id(entry)));
  }
  return std::optional<git_oid>();
}

}  // namespace

// These checks run once per handle, before any object is read. Replacement objects matter because
// git would show the replacement's content where a plain lookup by id gives the original.
Result<libgit2::Repository> open_repository_for_blob_reads(const std::filesystem::path& path) {
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  VM_TRY(libgit2::require_sha1_objects(repository.get()));
  VM_TRY(
      libgit2::refuse_setting_present(repository.get(), "extensions.worktreeconfig",
                                      "Worktree-specific configuration requires CLI blob reads"));
  VM_TRY(libgit2::refuse_replacement_objects(repository.get(),
                                             "Replacement objects require CLI blob reads"));
  return repository;
}

// An empty optional means there is no such file; an existing empty blob gives an empty string. At
// most `byte_limit` bytes are returned, with nothing to tell the caller that more existed.
Result<std::optional<std::string>> read_blob_read_only(git_repository* repository,
                                                       const BlobRevision& revision,
                                                       std::string_view path,
                                                       std::size_t byte_limit) {
  std::vector<std::string> components = VM_TRY(path_components(path));
  std::optional<git_oid> id;
  if (revision.kind == BlobRevision::Kind::Index) {
    id = VM_TRY(index_blob_id(repository, joined(components)));
  } else {
    std::optional<libgit2::Tree> tree = VM_TRY(revision_tree(repository, revision));
    if (!tree) return std::optional<std::string>();
    id = VM_TRY(tree_blob_id(repository, std::move(*tree), components));
  }
  if (!id) return std::optional<std::string>();
  libgit2::Blob blob = VM_TRY(libgit2::acquire<libgit2::Blob>(git_blob_lookup, repository, &*id));
  auto size = static_cast<std::size_t>(git_blob_rawsize(blob.get()));
  const char* content = static_cast<const char*>(git_blob_rawcontent(blob.get()));
  // The bytes are copied because `content` belongs to `blob`, which is released on return.
  return std::optional<std::string>(std::string(content, std::min(size, byte_limit)));
}

Result<BlobText> read_blob_text(git_repository* repository, const BlobRevision& revision,
                                std::string_view path) {
  std::optional<std::string> bytes =
      VM_TRY(read_blob_read_only(repository, revision, path, kBlobReadLimitBytes));
  if (!bytes) return BlobText{};
  // This can be true only while kBlobReadLimitBytes is larger than kBlobTextCapBytes. With equal
  // limits a longer blob would arrive already cut and be reported as complete. A blob of exactly
  // the cap is not truncated.
  bool truncated = bytes->size() > kBlobTextCapBytes;
  // A character the cap would split is left out whole rather than shown as U+FFFD.
  if (truncated) bytes->resize(text::utf8_boundary_at_or_before(*bytes, kBlobTextCapBytes));
  return BlobText{text::to_utf8_lossy(*bytes), truncated};
}

// A side without a revision keeps its default content, as for an added or deleted file. One
// `truncated` flag serves both sides, and the old side uses `path` when no `old_path` is given.
Result<FileBlobPair> read_blob_pair_library(git_repository* repository,
                                            const FileBlobRequest& request) {
  FileBlobPair pair;
  if (request.old_revision) {
    BlobText old_side =
        VM_TRY(read_blob_text(repository, {BlobRevision::Kind::Commit, *request.old_revision},
                              request.old_path.value_or(request.path)));
    pair.old_content = std::move(old_side.text);
    pair.truncated |= old_side.truncated;
  }
  if (request.new_revision) {
    BlobText new_side = VM_TRY(read_blob_text(
        repository, {BlobRevision::Kind::Commit, *request.new_revision}, request.path));
    pair.new_content = std::move(new_side.text);
    pair.truncated |= new_side.truncated;
  }
  return pair;
}

// Opening and reading share one callback, so a refusal from either reaches try_library_road as the
// same kind of error result.
Result<FileBlobPair> read_file_blobs_with_backend(const std::filesystem::path& repository,
                                                  const FileBlobRequest& request) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "blob_read_backend"};
  // The handle is released before the record is written.
  return libgit2::try_library_road(kRecord, [&]() -> Result<FileBlobPair> {
    libgit2::Repository opened = VM_TRY(open_repository_for_blob_reads(repository));
    return read_blob_pair_library(opened.get(), request);
  });
}

}  // namespace vellumark
