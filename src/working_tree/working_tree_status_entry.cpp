/*
 * Builds a status entry for a tracked path from git's two status letters, the first for the index
 * and the second for the worktree. Flags are derived from the letters, while untracked, ignored
 * and the line counts keep their defaults for the caller to fill.
 */
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {
namespace {

// Git prints "." (v2) or a blank (v1) for an unchanged side.
std::optional<std::string> status_letter(std::string_view xy, std::size_t position) {
  // A field shorter than two letters gives an absent status, not a read past its end.
  if (position >= xy.size()) return std::nullopt;
  char letter = xy[position];
  if (letter == '.' || letter == ' ') return std::nullopt;
  return std::string(1, letter);
}

}  // namespace

WorkingTreeStatusEntry build_tracked_status_entry(std::string path,
                                                  std::optional<std::string> old_path,
                                                  std::string_view xy,
                                                  std::string_view submodule_field,
                                                  bool conflicted) {
  WorkingTreeStatusEntry entry;
  entry.path = std::move(path);
  entry.old_path = std::move(old_path);
  entry.index_status = status_letter(xy, 0);
  entry.worktree_status = status_letter(xy, 1);
  // A conflict keeps its letters but is neither staged nor unstaged: "UU" sets both statuses and
  // only the conflicted flag, while "M." sets staged alone.
  entry.staged = entry.index_status.has_value() && !conflicted;
  entry.unstaged = entry.worktree_status.has_value() && !conflicted;
  entry.conflicted = conflicted;
  entry.submodule = submodule_field.starts_with('S');
  return entry;
}

}  // namespace vellumark
