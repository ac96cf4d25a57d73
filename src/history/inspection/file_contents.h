#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "working_tree/blob_library/blob_reads.h"

namespace vellumark {

// One side of a file read through git: its text, cut at the cap.
struct RevisionFileText {
  std::string text;
  bool truncated = false;
  bool operator==(const RevisionFileText&) const = default;
};

// The file at revision:path through `git show`, in the repository folder. None when git
// cannot show it (no such file there); GitUnavailable when git cannot run. At most the cap and
// one byte of the file are ever read.
Result<std::optional<RevisionFileText>> read_revision_file_cli(
    const std::filesystem::path& repository, std::string_view revision, std::string_view path);

// Both sides through git, old first; a side without a revision is not read.
Result<FileBlobPair> read_patch_contents_cli(const std::filesystem::path& repository,
                                             const FileBlobRequest& request);

// Both sides through libgit2 when it may be used and can answer, else through git.
Result<FileBlobPair> read_patch_contents(const std::filesystem::path& repository,
                                         const FileBlobRequest& request, bool library_allowed);

}  // namespace vellumark
