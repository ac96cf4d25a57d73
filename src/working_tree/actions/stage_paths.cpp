#include "working_tree/actions/stage_paths.h"

#include <optional>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_add.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "working_tree/actions/literal_path_runs.h"
#include "working_tree/actions/path_selection.h"
#include "working_tree/actions/raw_status_paths.h"
#include "working_tree/actions/working_tree_repository.h"
#include "working_tree/cli_status.h"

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

Result<void> record(const RepositorySnapshot& snapshot, const char* label,
                    std::vector<WorkingTreeSnapshot> before) {
  return record_working_tree_action(snapshot.path, root_of(snapshot), label, std::move(before));
}

}  // namespace

Result<void> stage_working_tree_paths_work(const std::string& path,
                                           const std::vector<std::string>& paths) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock(snapshot.path);
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(snapshot.path));
  std::vector<std::string> selection = VM_TRY(select_changed_paths(entries, paths, true));
  if (selection.empty()) return {};
  VM_TRY(refuse_unresolved_conflict_markers(snapshot, entries, &selection));
  auto covered =
      VM_TRY(raw_status_paths(snapshot.path, collect_covered_entry_paths(entries, selection)));
  selection = VM_TRY(raw_status_paths(snapshot.path, std::move(selection)));
  auto before = VM_TRY(capture_index(snapshot, covered));
  VM_TRY(run_add_paths(snapshot.path, selection));
  return record(snapshot, "Stage files", std::move(before));
}

Result<void> stage_all_working_tree_changes_work(const std::string& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock(snapshot.path);
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(snapshot.path));
  VM_TRY(refuse_unresolved_conflict_markers(snapshot, entries, nullptr));
  std::vector<std::string> paths;
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (!entry.ignored) paths.push_back(snapshot_path(entry.path));
  }
  auto before = VM_TRY(capture_index(snapshot, VM_TRY(raw_status_paths(snapshot.path, paths))));
  GitRun run = add_all_run(snapshot.path);
  run.logging = GitLogging::Checked;
  VM_TRY(run_git_checked(run));
  return record(snapshot, "Stage all files", std::move(before));
}

Result<void> unstage_working_tree_paths_work(const std::string& path,
                                             const std::vector<std::string>& paths) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock(snapshot.path);
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(snapshot.path));
  std::vector<std::string> selection = VM_TRY(select_changed_paths(entries, paths, true));
  if (selection.empty()) return {};
  // Any failure of the probe means the branch has no commit yet.
  bool has_head = run_git_checked(verify_revision_run(snapshot.path, "HEAD", true)).has_value();
  auto covered =
      VM_TRY(raw_status_paths(snapshot.path, collect_covered_entry_paths(entries, selection)));
  selection = VM_TRY(raw_status_paths(snapshot.path, std::move(selection)));
  auto before = VM_TRY(capture_index(snapshot, covered));
  if (has_head) {
    VM_TRY(run_restore_staged_paths(snapshot.path, selection));
  } else {
    VM_TRY(run_rm_cached_ignore_unmatch(snapshot.path, selection));
  }
  return record(snapshot, "Unstage files", std::move(before));
}

}  // namespace vellumark
