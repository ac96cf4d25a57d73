#pragma once

// Which of the paths the interface asked for the current status still knows, and which status
// entries such a selection covers. Paths are compared byte for byte; a selected folder covers
// every entry below it (src covers src/a and src/sub/b, never srcx/c).

#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

bool selection_covers(std::string_view selected, std::string_view entry_path);

// The requested paths that are an entry's path or a folder above one, first occurrence first.
// An unlisted path is dropped with `skip_unlisted`, otherwise it fails ("selected file is no
// longer changed: {}"); an empty request fails ("no files were selected").
Result<std::vector<std::string>> select_changed_paths(
    const std::vector<WorkingTreeStatusEntry>& entries, const std::vector<std::string>& requested,
    bool skip_unlisted);

// The paths of the entries the selection covers, in status order, as the undo snapshot takes
// them (an ignored or untracked folder's entry without its closing "/").
std::vector<std::string> collect_covered_entry_paths(
    const std::vector<WorkingTreeStatusEntry>& entries, const std::vector<std::string>& selection);

// A conflicted entry (covered by the selection; every one without a selection) whose file still
// holds a complete conflict region refuses staging.
Result<void> refuse_unresolved_conflict_markers(const RepositorySnapshot& snapshot,
                                                const std::vector<WorkingTreeStatusEntry>& entries,
                                                const std::vector<std::string>* selection);

// An entry path as a path of the working tree: without a folder entry's closing "/".
std::string snapshot_path(std::string_view entry_path);

}  // namespace vellumark
