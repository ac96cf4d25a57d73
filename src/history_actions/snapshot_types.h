#pragma once

// The states of working-tree files and index entries that undo and redo restore by content.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellumark {

// One file or index entry. The content is shared between an undo step and its inverse, so an
// entry holds each captured file once.
struct FileSnapshot {
  std::shared_ptr<const std::string> content;
  // "100644", "100755" (the executable bit), "120000" (a symbolic link, whose content is its
  // target) or, in the index, "160000" (a gitlink, whose id is the commit it records).
  std::string mode;
  // The object an index entry names; none for a working-tree file.
  std::optional<std::string> object_id;
};

// A side of a path: absent (no file, no entry) or present.
using SideState = std::optional<FileSnapshot>;

// Equal when both are absent, or both present with the same mode and the same content (the
// same object when both are index entries: ids of one repository's objects name their bytes).
bool same_state(const SideState& left, const SideState& right);

inline FileSnapshot file_snapshot(std::string content, std::string mode,
                                  std::optional<std::string> object_id = std::nullopt) {
  return {std::make_shared<const std::string>(std::move(content)), std::move(mode),
          std::move(object_id)};
}

// The capture of one path; a side that was not asked for is not captured (the outer none).
struct WorkingTreeSnapshot {
  std::string path;
  std::optional<SideState> working_tree;
  std::optional<SideState> index;
};

struct SnapshotTransition {
  SideState expected;  // what the side must hold when the list is applied
  SideState target;    // what it is set to
};

struct PathSnapshotChange {
  std::string path;
  std::optional<SnapshotTransition> working_tree;  // none: no change
  std::optional<SnapshotTransition> index;
};

// The same list the other way: expected and target exchanged on every side.
std::vector<PathSnapshotChange> inverse_changes(const std::vector<PathSnapshotChange>& changes);

// The bytes the list holds (each shared content once).
std::size_t snapshot_bytes(const std::vector<PathSnapshotChange>& changes);

}  // namespace vellumark
