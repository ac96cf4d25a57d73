/*
 * Matches the paths a user selected against the status entries, and expands a selection to the
 * entries it covers. A folder is matched by cutting a path at each slash and looking the pieces up
 * in a set, so the cost follows the depth of the path and not the size of the selection. The sets
 * of views point into the callers' lists and live only as long as the call.
 */
#include "working_tree/actions/path_selection.h"

#include <unordered_set>

#include <fmt/format.h>

#include "working_tree/conflict/conflict_markers.h"

namespace vellumark {
namespace {

// Whether the path or a folder above it is in the set.
bool covered_by(const std::unordered_set<std::string_view>& selected, std::string_view path) {
  if (selected.contains(path)) return true;
  // For "a/b/c" this looks up "a", then "a/b"; the whole path was tried above.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    if (selected.contains(path.substr(0, slash))) return true;
  }
  return false;
}

}  // namespace

bool selection_covers(std::string_view selected, std::string_view entry_path) {
  return entry_path == selected ||
         (entry_path.size() > selected.size() && entry_path.starts_with(selected) &&
          entry_path[selected.size()] == '/');
}

Result<std::vector<std::string>> select_changed_paths(
    const std::vector<WorkingTreeStatusEntry>& entries, const std::vector<std::string>& requested,
    bool skip_unlisted) {
  if (requested.empty()) return std::unexpected(AppError::refused("no files were selected"));
  std::unordered_set<std::string_view> known;
  for (const WorkingTreeStatusEntry& entry : entries) {
    std::string_view path = entry.path;
    known.insert(path);
    // An entry "src/sub/b" makes "src" and "src/sub" known as well, and a folder entry "build/"
    // makes "build" known.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      known.insert(path.substr(0, slash));
    }
  }
  std::vector<std::string> selection;
  std::unordered_set<std::string_view> taken;
  for (const std::string& path : requested) {
    if (!known.contains(path)) {
      // If every path is skipped, the result is an empty selection and not an error.
      if (skip_unlisted) continue;
      return std::unexpected(
          AppError::refused(fmt::format("selected file is no longer changed: {}", path)));
    }
    // The set's views point into "requested" and not into "selection", whose strings may move as
    // it grows.
    if (taken.insert(path).second) selection.push_back(path);
  }
  return selection;
}

std::vector<std::string> collect_covered_entry_paths(
    const std::vector<WorkingTreeStatusEntry>& entries, const std::vector<std::string>& selection) {
  std::unordered_set<std::string_view> selected(selection.begin(), selection.end());
  std::vector<std::string> covered;
  std::unordered_set<std::string> seen;
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (!covered_by(selected, entry.path)) continue;
    std::string path = snapshot_path(entry.path);
    // "build" and "build/" become the same path once the slash is gone, so duplicates are tested
    // after that step.
    if (seen.insert(path).second) covered.push_back(std::move(path));
  }
  return covered;
}

Result<void> refuse_unresolved_conflict_markers(const RepositorySnapshot& snapshot,
                                                const std::vector<WorkingTreeStatusEntry>& entries,
                                                const std::vector<std::string>* selection) {
  if (!snapshot.worktree_path) {
    return std::unexpected(AppError::refused("repository has no working tree"));
  }
  std::unordered_set<std::string_view> selected;
  if (selection) selected.insert(selection->begin(), selection->end());
  for (const WorkingTreeStatusEntry& entry : entries) {
    // A null selection checks every conflicted entry, while an empty one covers none.
    if (!entry.conflicted || (selection && !covered_by(selected, entry.path))) continue;
    // A file that cannot be read ends the check with that error, so staging does not go ahead on
    // an unknown state.
    if (VM_TRY(read_conflicted_file(*snapshot.worktree_path, entry.path))) {
      return std::unexpected(AppError::refused(
          fmt::format("resolve conflict markers in {} before staging it", entry.path)));
    }
  }
  return {};
}

// "build/" becomes "build"; a lone "/" stays, and an empty path stays empty.
std::string snapshot_path(std::string_view entry_path) {
  while (entry_path.size() > 1 && entry_path.back() == '/') entry_path.remove_suffix(1);
  return std::string(entry_path);
}

}  // namespace vellumark
