#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/handles.h"

namespace vellumark {

inline constexpr std::size_t kBlobTextCapBytes = 524'288;
// One byte past the cap tells a blob of exactly the cap from a longer one.
inline constexpr std::size_t kBlobReadLimitBytes = kBlobTextCapBytes + 1;

struct BlobRevision {
  enum class Kind { Commit, Head, Index };
  Kind kind = Kind::Head;
  std::string commit_id;  // Commit only: a full 40-character id
};

struct FileBlobRequest {
  std::optional<std::string> old_revision;
  std::optional<std::string> new_revision;
  std::string path;
  std::optional<std::string> old_path;
};

struct FileBlobPair {
  std::optional<std::string> old_content;
  std::optional<std::string> new_content;
  bool truncated = false;
  bool operator==(const FileBlobPair&) const = default;
};

// Every failure below is a reason (GitFailed) for reading through git instead.
Result<libgit2::Repository> open_repository_for_blob_reads(const std::filesystem::path& repository);
// Nothing when the path is absent at the revision; otherwise at most `byte_limit` bytes.
Result<std::optional<std::string>> read_blob_read_only(git_repository* repository,
                                                       const BlobRevision& revision,
                                                       std::string_view path,
                                                       std::size_t byte_limit);
// A blob's text, cut at the cap on a character boundary; no text when the path is absent.
struct BlobText {
  std::optional<std::string> text;
  bool truncated = false;
};
Result<BlobText> read_blob_text(git_repository* repository, const BlobRevision& revision,
                                std::string_view path);
Result<FileBlobPair> read_blob_pair_library(git_repository* repository,
                                            const FileBlobRequest& request);
// Both sides of a file patch through libgit2, one "blob_read_backend" record per call.
Result<FileBlobPair> read_file_blobs_with_backend(const std::filesystem::path& repository,
                                                  const FileBlobRequest& request);

}  // namespace vellumark
