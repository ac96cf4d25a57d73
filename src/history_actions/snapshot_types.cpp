/*
 * Compares, reverses and measures the path changes that undo and redo hold. These are pure
 * functions over the lists: nothing here reads the repository, and contents are shared by pointer,
 * so inverting a list copies no file bytes.
 */
#include "history_actions/snapshot_types.h"

#include <unordered_set>

namespace vellumark {

bool same_state(const SideState& left, const SideState& right) {
  if (!left || !right) return !left && !right;
  if (left->mode != right->mode) return false;
  if (left->object_id && right->object_id) return *left->object_id == *right->object_id;
  // The same buffer, or no content on either side, is equal without comparing bytes; one missing
  // content against a present one is unequal.
  if (left->content == right->content) return true;
  return left->content && right->content && *left->content == *right->content;
}

std::vector<PathSnapshotChange> inverse_changes(const std::vector<PathSnapshotChange>& changes) {
  std::vector<PathSnapshotChange> inverse = changes;
  for (PathSnapshotChange& change : inverse) {
    if (change.working_tree) std::swap(change.working_tree->expected, change.working_tree->target);
    if (change.index) std::swap(change.index->expected, change.index->target);
  }
  return inverse;
}

std::size_t snapshot_bytes(const std::vector<PathSnapshotChange>& changes) {
  std::unordered_set<const std::string*> counted;
  std::size_t bytes = 0;
  auto add = [&](const SideState& state) {
    if (!state) return;
    bytes += state->mode.size() + (state->object_id ? state->object_id->size() : 0);
    // Counted by buffer address: one buffer used as both expected and target adds its size once,
    // while equal bytes in two separate buffers add it twice.
    if (state->content && counted.insert(state->content.get()).second) {
      bytes += state->content->size();
    }
  };
  for (const PathSnapshotChange& change : changes) {
    bytes += change.path.size();
    for (const auto& side : {change.working_tree, change.index}) {
      if (!side) continue;
      add(side->expected);
      add(side->target);
    }
  }
  return bytes;
}

}  // namespace vellumark
