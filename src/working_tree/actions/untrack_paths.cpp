/*
 * Takes tracked files out of the index, leaves them on disk and journals the change for undo. The
 * write lock is acquired before the status is read and stays held to the end, so the selection,
 * the tracked list, the captured entries and the removal belong to one locked step. The selection
 * is first expanded into single tracked files, and that same list drives both the capture and the
 * removal.
 */
#include "working_tree/actions/untrack_paths.h"

#include <optional>
#include <unordered_set>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_pathspecs.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"
#include "working_tree/actions/action_refusal.h"
#include "working_tree/actions/literal_path_runs.h"
#include "working_tree/actions/path_selection.h"
#include "working_tree/cli_status.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

using working_tree_actions::refused;

// The tracked files of the selection in git's order, checked to lie inside it. A selection too
// long for one command line lists the whole index and keeps what the selection covers.
Result<std::vector<std::string>> tracked_files(const std::filesystem::path& repository,
                                               const std::vector<std::string>& selection) {
  // Either limit, the number of paths or their total bytes, switches to listing the whole index.
  // Each path is charged 11 bytes beyond its own length, so a 9-byte path counts as 20.
  bool whole_index = selection.size() > kMostCommandLinePathspecs;
  std::size_t bytes = 0;
  for (const std::string& path : selection) bytes += path.size() + 11;
  whole_index = whole_index || bytes > kMostCommandLinePathspecBytes;
  GitOutput listed = VM_TRY(run_git_checked(
      whole_index ? ls_files_run(repository) : tracked_paths_run(repository, selection)));
  const std::string& output = listed.stdout_bytes;
  // Records end in NUL, so any other last byte means the list was cut short, and its last piece
  // could name a different file.
  if (!output.empty() && output.back() != '\0') {
    return std::unexpected(refused("Git returned an incomplete tracked-path list"));
  }
  // The set holds views into `selection`, which must outlive it unchanged.
  std::unordered_set<std::string_view> selected(selection.begin(), selection.end());
  // For "a/b/c" this looks up the whole path, then "a", then "a/b", so the cost follows the depth
  // of the path and not the size of the selection.
  auto inside = [&](std::string_view path) {
    if (selected.contains(path)) return true;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      if (selected.contains(path.substr(0, slash))) return true;
    }
    return false;
  };
  std::vector<std::string> tracked;
  for (std::string_view piece : nul_records(output)) {
    if (piece.empty()) continue;
    bool covered = inside(piece);
    // Uncovered paths are expected in a whole listing and skipped before the UTF-8 test, so an
    // unrelated badly encoded name cannot block the action. In a limited listing they are refused
    // below.
    if (whole_index && !covered) continue;
    if (!text::is_valid_utf8(piece)) {
      return std::unexpected(refused("selected tracked paths are not valid UTF-8"));
    }
    if (!covered) {
      return std::unexpected(refused("Git returned a tracked path outside the selection"));
    }
    tracked.emplace_back(piece);
  }
  return tracked;
}

}  // namespace

Result<void> untrack_working_tree_paths_work(const std::string& path,
                                             const std::vector<std::string>& paths) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(snapshot.path));
  std::vector<std::string> selection = VM_TRY(select_changed_paths(entries, paths, false));
  // One conflicted file under any selected path refuses the whole action before the index is
  // touched.
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (!entry.conflicted) continue;
    for (const std::string& selected : selection) {
      if (selection_covers(selected, entry.path)) {
        return std::unexpected(refused("resolve conflicts before untracking files"));
      }
    }
  }
  std::vector<std::string> tracked = VM_TRY(tracked_files(snapshot.path, selection));
  if (tracked.empty()) return std::unexpected(refused("selected path is no longer tracked"));
  std::optional<std::filesystem::path> root;
  if (snapshot.worktree_path) root = *snapshot.worktree_path;
  // Captured before the removal, because the entries needed for undo are gone from the index
  // afterwards.
  auto before = VM_TRY(capture_working_tree_snapshot(snapshot.path, root, tracked, false, true));
  VM_TRY(run_rm_cached(snapshot.path, tracked));
  record_git_capability(
      "git_untrack_paths", "supported",
      "Validated tracked paths and removed them from the index without deleting working files.");
  return record_working_tree_action(snapshot.path, root, "Untrack files", std::move(before));
}

}  // namespace vellumark
