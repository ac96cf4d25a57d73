#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

enum class BlobSource { Index, Head };

// One version of a file as shown: its text, cut at the cap.
struct SideText {
  std::string text;
  bool truncated = false;
};

// The file at the path in the index or in HEAD, through libgit2 when it is the read backend
// and can answer (one "blob_read_backend" record per try), else through `git show`. Either
// road reads at most the cap and one byte. None when the path is not in that version.
Result<std::optional<SideText>> read_side_blob(const std::filesystem::path& repository,
                                               BlobSource source, std::string_view path);

// The working-tree file as git sees it (a link as its target), at most the cap and one byte
// of it read, without following a link on the way. None when it is not there.
Result<std::optional<SideText>> read_working_tree_side(const std::filesystem::path& root,
                                                       std::string_view path);

struct PatchContents {
  std::optional<std::string> old_content;
  std::optional<std::string> new_content;
  bool truncated = false;
};

// Both versions of one side of the entry: index and working tree on the unstaged side, HEAD
// (at the rename's source) and index on the staged side. An untracked file has no old one.
Result<PatchContents> read_working_tree_patch_contents(
    const std::filesystem::path& repository, const std::optional<std::filesystem::path>& root,
    const WorkingTreeStatusEntry& entry, bool staged);

// The path that names the entry in the older version of the side: the rename's source in
// HEAD on the staged side; on the unstaged side the index holds the file at its own path.
std::string old_side_path(const WorkingTreeStatusEntry& entry, bool staged);

}  // namespace vellumark
