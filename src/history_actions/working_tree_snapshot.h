#pragma once

// Working-tree and index states captured before an action, compared after it, and restored by
// undo and redo: every path is first checked to be exactly in its expected state, and only then
// is anything written (files directly, index entries through git). The count of git runs does
// not grow with the number of paths.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/snapshot_types.h"

namespace vellumark {

// The sides asked for of every path, in the order given; the index is read before any file.
// A path that is not a confined working-tree path is refused before anything is read.
Result<std::vector<WorkingTreeSnapshot>> capture_working_tree_snapshot(
    const std::filesystem::path& repository, const std::optional<std::filesystem::path>& root,
    const std::vector<std::string>& paths, bool working_tree, bool index);

// One file's state; absent without a root.
Result<SideState> read_working_tree_file_state(const std::optional<std::filesystem::path>& root,
                                               const std::string& path);

// For every captured side that the action changed, the transition from now back to before, in
// the capture's order; empty when the action changed nothing captured.
Result<std::vector<PathSnapshotChange>> build_snapshot_action_entry(
    const std::filesystem::path& repository, const std::optional<std::filesystem::path>& root,
    std::vector<WorkingTreeSnapshot> before);

// Checks every side against its expected state, then writes the targets: files first, in list
// order, then the index in one run for what is set and one for what is removed.
Result<void> restore_working_tree_snapshot(const std::filesystem::path& repository,
                                           const std::vector<PathSnapshotChange>& changes);

}  // namespace vellumark
