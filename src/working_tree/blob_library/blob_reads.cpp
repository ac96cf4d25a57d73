#include "working_tree/blob_library/blob_reads.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "repository/read_backend.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using Index = std::unique_ptr<git_index, libgit2::HandleDeleter<git_index, git_index_free>>;
using Object = std::unique_ptr<git_object, libgit2::HandleDeleter<git_object, git_object_free>>;
using Tree = std::unique_ptr<git_tree, libgit2::HandleDeleter<git_tree, git_tree_free>>;
using Commit = std::unique_ptr<git_commit, libgit2::HandleDeleter<git_commit, git_commit_free>>;
using Blob = std::unique_ptr<git_blob, libgit2::HandleDeleter<git_blob, git_blob_free>>;

AppError reason(std::string_view text) { return AppError::git_failed(std::string(text)); }

AppError libgit2_error_to_git_failure() {
  const git_error* error = git_error_last();
  return reason(error && error->message ? error->message : "libgit2 error");
}

Result<libgit2::Config> repository_config(git_repository* repository) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repository) != 0)
    return std::unexpected(libgit2_error_to_git_failure());
  return libgit2::Config(raw);
}

// A backslash is a file-name character here, as it is for git on this system: it is looked up
// as it stands, never read as a separator.
Result<std::vector<std::string>> path_components(std::string_view path) {
  if (path.find('\0') != std::string_view::npos)
    return std::unexpected(reason("NUL bytes require CLI path error handling"));
  std::string normalised(path);
  std::vector<std::string> components;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = normalised.find('/', start);
    std::string component = normalised.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..")
      return std::unexpected(reason("Relative/directory path interpretation requires CLI"));
    components.push_back(std::move(component));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return components;
}

std::string joined(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& component : components) {
    if (!path.empty()) path += '/';
    path += component;
  }
  return path;
}

Result<std::optional<git_oid>> index_blob_id(git_repository* repository, const std::string& path) {
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repository) != 0)
    return std::unexpected(libgit2_error_to_git_failure());
  Index index(raw_index);
  std::size_t count = git_index_entrycount(index.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index.get(), i);
    if (entry->flags_extended != 0 || entry->mode == 040000)
      return std::unexpected(reason("Extended/sparse index requires CLI"));
  }
  const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
  if (!entry) return std::optional<git_oid>();
  if (std::strcmp(entry->path, path.c_str()) != 0)
    return std::unexpected(reason("Non-exact index path requires CLI lookup"));
  if (entry->mode != 0100644 && entry->mode != 0100755 && entry->mode != 0120000)
    return std::unexpected(reason("Non-blob index entry requires CLI"));
  return std::optional<git_oid>(entry->id);
}

Result<Tree> revision_tree(git_repository* repository, const BlobRevision& revision, bool& unborn) {
  Commit commit;
  if (revision.kind == BlobRevision::Kind::Head) {
    git_reference* raw_head = nullptr;
    int code = git_repository_head(&raw_head, repository);
    libgit2::Reference head(raw_head);
    if (code == GIT_EUNBORNBRANCH) {
      unborn = true;
      return Tree();
    }
    if (code != 0) return std::unexpected(libgit2_error_to_git_failure());
    git_object* raw_commit = nullptr;
    if (git_reference_peel(&raw_commit, head.get(), GIT_OBJECT_COMMIT) != 0)
      return std::unexpected(libgit2_error_to_git_failure());
    commit.reset(reinterpret_cast<git_commit*>(raw_commit));
  } else {
    if (revision.commit_id.size() != 40)
      return std::unexpected(reason("Unresolved revision requires CLI"));
    git_oid id;
    git_commit* raw_commit = nullptr;
    if (git_oid_fromstr(&id, revision.commit_id.c_str()) != 0 ||
        git_commit_lookup(&raw_commit, repository, &id) != 0)
      return std::unexpected(libgit2_error_to_git_failure());
    commit.reset(raw_commit);
  }
  git_tree* raw_tree = nullptr;
  if (git_commit_tree(&raw_tree, commit.get()) != 0)
    return std::unexpected(libgit2_error_to_git_failure());
  return Tree(raw_tree);
}

Result<std::optional<git_oid>> tree_blob_id(git_repository* repository, Tree tree,
                                            const std::vector<std::string>& components) {
  for (std::size_t i = 0; i < components.size(); ++i) {
    const git_tree_entry* entry = git_tree_entry_byname(tree.get(), components[i].c_str());
    if (!entry) return std::optional<git_oid>();
    bool last = i + 1 == components.size();
    if (last) {
      if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB ||
          git_tree_entry_filemode(entry) == GIT_FILEMODE_COMMIT)
        return std::unexpected(reason("Non-blob object requires CLI"));
      return std::optional<git_oid>(*git_tree_entry_id(entry));
    }
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE)
      return std::unexpected(reason("Non-tree path traversal requires CLI"));
    git_tree* raw_tree = nullptr;
    if (git_tree_lookup(&raw_tree, repository, git_tree_entry_id(entry)) != 0)
      return std::unexpected(libgit2_error_to_git_failure());
    tree.reset(raw_tree);
  }
  return std::optional<git_oid>();
}

struct TextPreview {
  std::optional<std::string> text;
  bool truncated = false;
};

Result<TextPreview> read_blob_text_preview(git_repository* repository, const std::string& revision,
                                           const std::string& path) {
  std::optional<std::string> bytes = VM_TRY(read_blob_read_only(
      repository, {BlobRevision::Kind::Commit, revision}, path, kBlobReadLimitBytes));
  if (!bytes) return TextPreview{};
  bool truncated = bytes->size() > kBlobTextCapBytes;
  // A character the cap would split is left out whole rather than shown as U+FFFD.
  if (truncated) bytes->resize(text::utf8_boundary_at_or_before(*bytes, kBlobTextCapBytes));
  return TextPreview{text::to_utf8_lossy(*bytes), truncated};
}

}  // namespace

Result<libgit2::Repository> open_repository_for_blob_reads(const std::filesystem::path& path) {
  if (auto blocker = libgit2_read_blocker()) return std::unexpected(reason(*blocker));
  libgit2::ensure_initialized();
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, path.c_str(), 0, nullptr) != 0)
    return std::unexpected(libgit2_error_to_git_failure());
  libgit2::Repository repository(raw);
  {
    libgit2::Config config = VM_TRY(repository_config(repository.get()));
    libgit2::Buffer format;
    int code = git_config_get_string_buf(format.get(), config.get(), "extensions.objectformat");
    if (code == 0 && std::string_view(format.text()) != "sha1")
      return std::unexpected(reason("Unsupported object format"));
    if (code != 0 && code != GIT_ENOTFOUND) return std::unexpected(libgit2_error_to_git_failure());
  }
  {
    libgit2::Config config = VM_TRY(repository_config(repository.get()));
    git_config_entry* entry = nullptr;
    int code = git_config_get_entry(&entry, config.get(), "extensions.worktreeconfig");
    git_config_entry_free(entry);
    if (code == 0)
      return std::unexpected(reason("Worktree-specific configuration requires CLI blob reads"));
    if (code != GIT_ENOTFOUND) return std::unexpected(libgit2_error_to_git_failure());
  }
  git_reference_iterator* raw_iterator = nullptr;
  if (git_reference_iterator_glob_new(&raw_iterator, repository.get(), "refs/replace/*") != 0)
    return std::unexpected(libgit2_error_to_git_failure());
  libgit2::ReferenceIterator iterator(raw_iterator);
  git_reference* raw_reference = nullptr;
  int code = git_reference_next(&raw_reference, iterator.get());
  libgit2::Reference reference(raw_reference);
  if (code != GIT_ITEROVER)
    return std::unexpected(reason("Replacement objects require CLI blob reads"));
  return repository;
}

Result<std::optional<std::string>> read_blob_read_only(git_repository* repository,
                                                       const BlobRevision& revision,
                                                       std::string_view path,
                                                       std::size_t byte_limit) {
  std::vector<std::string> components = VM_TRY(path_components(path));
  std::optional<git_oid> id;
  if (revision.kind == BlobRevision::Kind::Index) {
    id = VM_TRY(index_blob_id(repository, joined(components)));
  } else {
    bool unborn = false;
    Tree tree = VM_TRY(revision_tree(repository, revision, unborn));
    if (unborn) return std::optional<std::string>();
    id = VM_TRY(tree_blob_id(repository, std::move(tree), components));
  }
  if (!id) return std::optional<std::string>();
  git_blob* raw_blob = nullptr;
  if (git_blob_lookup(&raw_blob, repository, &*id) != 0)
    return std::unexpected(libgit2_error_to_git_failure());
  Blob blob(raw_blob);
  auto size = static_cast<std::size_t>(git_blob_rawsize(blob.get()));
  const char* content = static_cast<const char*>(git_blob_rawcontent(blob.get()));
  return std::optional<std::string>(std::string(content, std::min(size, byte_limit)));
}

Result<FileBlobPair> read_blob_pair_library(git_repository* repository,
                                            const FileBlobRequest& request) {
  FileBlobPair pair;
  if (request.old_revision) {
    TextPreview old_side = VM_TRY(read_blob_text_preview(repository, *request.old_revision,
                                                         request.old_path.value_or(request.path)));
    pair.old_content = std::move(old_side.text);
    pair.truncated |= old_side.truncated;
  }
  if (request.new_revision) {
    TextPreview new_side =
        VM_TRY(read_blob_text_preview(repository, *request.new_revision, request.path));
    pair.new_content = std::move(new_side.text);
    pair.truncated |= new_side.truncated;
  }
  return pair;
}

Result<FileBlobPair> read_file_blobs_with_backend(const std::filesystem::path& repository,
                                                  const FileBlobRequest& request) {
  auto started = std::chrono::steady_clock::now();
  Result<FileBlobPair> outcome = [&]() -> Result<FileBlobPair> {
    libgit2::Repository opened = VM_TRY(open_repository_for_blob_reads(repository));
    return read_blob_pair_library(opened.get(), request);
  }();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  record_app_diagnostic("blob_read_backend",
                        fmt::format("backend={} elapsed_ms={}",
                                    outcome ? "libgit2" : "cli_fallback", elapsed.count()));
  return outcome;
}

}  // namespace vellumark
