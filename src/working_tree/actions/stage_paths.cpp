#include "working_tree/actions/stage_paths.h"

#include <functional>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_add.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "lib/run_beside.h"
#include "working_tree/actions/index_changes.h"
#include "working_tree/actions/literal_path_runs.h"
#include "working_tree/actions/path_selection.h"
#include "working_tree/actions/raw_status_paths.h"
#include "working_tree/cli_status.h"
#include "working_tree/conflict/conflict_markers.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

std::optional<std::filesystem::path> root_of(const RepositorySnapshot& snapshot) {
  if (!snapshot.worktree_path) return std::nullopt;
  return std::filesystem::path(*snapshot.worktree_path);
}

Result<std::vector<WorkingTreeSnapshot>> capture_index(const RepositorySnapshot& snapshot,
                                                       const std::vector<std::string>& paths) {
  return capture_working_tree_snapshot(snapshot.path, root_of(snapshot), paths, false, true);
}

// The selection and the index of what it covers, both as git's bytes.
struct SelectedPaths {
  std::vector<std::string> selection;
  std::vector<WorkingTreeSnapshot> before;
};
Result<SelectedPaths> capture_selection(const RepositorySnapshot& snapshot,
                                        const std::vector<WorkingTreeStatusEntry>& entries,
                                        std::vector<std::string> selection) {
  auto covered =
      VM_TRY(raw_status_paths(snapshot.path, collect_covered_entry_paths(entries, selection)));
  selection = VM_TRY(raw_status_paths(snapshot.path, std::move(selection)));
  return SelectedPaths{std::move(selection), VM_TRY(capture_index(snapshot, covered))};
}

Result<void> record(const RepositorySnapshot& snapshot, const char* label,
                    std::vector<WorkingTreeSnapshot> before) {
  return record_working_tree_action(snapshot.path, root_of(snapshot), label, std::move(before));
}

// The index change of a selection: the paths the status no longer lists are dropped (none
// left: nothing runs), the covered entries captured, `run` changes the index and the journal
// gets the entry when it changed.
template <class Run>
Result<void> change_selected_paths(const std::string& path, const std::vector<std::string>& paths,
                                   const char* label, bool refuse_markers, Run run) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(snapshot.path));
  std::vector<std::string> selection = VM_TRY(select_changed_paths(entries, paths, true));
  if (selection.empty()) return {};
  if (refuse_markers) VM_TRY(refuse_unresolved_conflict_markers(snapshot, entries, &selection));
  SelectedPaths selected = VM_TRY(capture_selection(snapshot, entries, std::move(selection)));
  VM_TRY(run(snapshot, selected.selection));
  return record(snapshot, label, std::move(selected.before));
}

}  // namespace

Result<void> stage_working_tree_paths_work(const std::string& path,
                                           const std::vector<std::string>& paths) {
  return change_selected_paths(
      path, paths, "Stage files", true,
      [](const RepositorySnapshot& snapshot, const std::vector<std::string>& selection) {
        return run_add_paths(snapshot.path, selection);
      });
}

Result<void> stage_all_working_tree_changes_work(const std::string& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  if (!snapshot.worktree_path) {
    return std::unexpected(AppError::refused("repository has no working tree"));
  }
  // The index before and after "add ." tells what to journal, without a walk of the working
  // tree beside git's own; its unmerged entries are the conflicted files.
  // Beside it, the paths whose entry is not HEAD's: only their contents before are read.
  auto unlike_head = start_beside([&snapshot] { return paths_unlike_head(snapshot.path); });
  IndexListing before = VM_TRY(list_index(snapshot.path));
  for (const std::string& conflicted : before.conflicted) {
    if (VM_TRY(read_conflicted_file(*snapshot.worktree_path, conflicted))) {
      return std::unexpected(AppError::refused(
          fmt::format("resolve conflict markers in {} before staging it", conflicted)));
    }
  }
  GitRun run = add_all_run(snapshot.path);
  run.logging = GitLogging::Checked;
  VM_TRY(run_git_checked(run));
  IndexListing after = VM_TRY(list_index(snapshot.path));
  Result<std::unordered_set<std::string>> not_head = unlike_head.get();
  auto captured =
      VM_TRY(index_entries_before(snapshot.path, before, after, not_head ? &*not_head : nullptr));
  return record(snapshot, "Stage all files", std::move(captured));
}

Result<void> unstage_working_tree_paths_work(const std::string& path,
                                             const std::vector<std::string>& paths) {
  return change_selected_paths(
      path, paths, "Unstage files", false,
      [](const RepositorySnapshot& snapshot, const std::vector<std::string>& selection) {
        // Any failure of the probe means the branch has no commit yet.
        if (run_git_checked(verify_revision_run(snapshot.path, "HEAD", true))) {
          return run_restore_staged_paths(snapshot.path, selection);
        }
        return run_rm_cached_ignore_unmatch(snapshot.path, selection);
      });
}

}  // namespace vellumark
