#pragma once

// Index entries read through git for the undo snapshots: one listing of the selected entries
// and one "cat-file --batch" of their blobs, whatever the number of paths.

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history_actions/snapshot_types.h"

namespace vellumark {

inline constexpr std::string_view kUnsupportedIndexSnapshot =
    "Git returned an unsupported index snapshot; retry after checking the Git installation";

// The stage-0 entries of the given paths (compared as exact texts); a path missing from the
// map has none (not in the index, or only in conflict). A gitlink holds the commit it records
// as its id and no content. Output that breaks the listing's or the batch's form fails with
// kUnsupportedIndexSnapshot. With `with_content` false, only modes and ids are read.
using IndexSnapshot = std::map<std::string, FileSnapshot, std::less<>>;
Result<IndexSnapshot> capture_index_snapshot(const std::filesystem::path& repository,
                                             std::span<const std::string> paths,
                                             bool with_content = true);

// One path's stage-0 entry.
Result<SideState> read_index_entry_snapshot(const std::filesystem::path& repository,
                                            const std::string& path);

}  // namespace vellumark
