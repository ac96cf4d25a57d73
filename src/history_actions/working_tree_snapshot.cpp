/*
 * Captures the state of paths in the working tree and the index, works out what an action changed,
 * and puts the earlier state back. The captured records go into build_snapshot_action_entry after
 * the action, which reads the same sides again and keeps a transition where they differ.
 * restore_working_tree_snapshot later takes those transitions, compares the present state with the
 * expected one, and then writes files and index. On either side, an unset optional means the side
 * is not involved, while a set but empty state means that the path does not exist there.
 */
#include "history_actions/working_tree_snapshot.h"

#include <unordered_set>

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_hash_object.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_update_index.h"
#include "history_actions/index_snapshot.h"
#include "history_actions/worktree_files.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// A path the index does not list gives an empty state, which compares and restores as "not in the
// index".
SideState index_state(const IndexSnapshot& snapshot, const std::string& path) {
  auto found = snapshot.find(path);
  if (found == snapshot.end()) return SideState();
  return SideState(found->second);
}

// Writes that change the repository are the user's operations in the git operation log.
Result<GitOutput> run_recorded(GitRun run) {
  run.logging = GitLogging::Checked;
  return run_git_checked(run);
}

// The ids of the objects of `states` the repository does not hold (any more).
Result<std::unordered_set<std::string>> missing_objects(
    const std::filesystem::path& repository, const std::vector<const FileSnapshot*>& states) {
  // One id goes on each line. The ids are dereferenced unchecked, so callers pass only states that
  // have one.
  std::string input;
  for (const FileSnapshot* state : states) input.append(*state->object_id).push_back('\n');
  GitOutput checked = VM_TRY(run_git_checked(batch_check_run(repository, input)));
  std::unordered_set<std::string> missing;
  for (std::string_view line : output_lines(checked.stdout_bytes)) {
    // Git answers "<id> missing" for an object it cannot find. The suffix has 8 characters, so
    // cutting them off leaves the bare id to look up later.
    if (line.ends_with(" missing")) missing.emplace(line.substr(0, line.size() - 8));
  }
  return missing;
}

// The index targets' blobs the repository no longer holds. A blob the index no longer names may
// have been pruned since: it is written again from the content the snapshot holds, and a target
// read after its action holds none, so the restore is refused before anything is written.
Result<std::unordered_set<std::string>> missing_target_blobs(
    const std::filesystem::path& repository, const std::vector<PathSnapshotChange>& changes) {
  std::vector<const FileSnapshot*> with_ids;
  for (const PathSnapshotChange& change : changes) {
    if (!change.index || !change.index->target) continue;
    const FileSnapshot& target = *change.index->target;
    // Mode 160000 is a gitlink: its id names a commit of the submodule, which this repository need
    // not hold, so it is left out of the check.
    if (target.object_id && target.mode != "160000") with_ids.push_back(&target);
  }
  // Without any id to check, the git run is spared.
  if (with_ids.empty()) return std::unordered_set<std::string>();
  std::unordered_set<std::string> missing = VM_TRY(missing_objects(repository, with_ids));
  for (const PathSnapshotChange& change : changes) {
    if (!change.index || !change.index->target) continue;
    const FileSnapshot& target = *change.index->target;
    // A missing blob is acceptable as long as the snapshot has its content, because restore_index
    // can then write it again. Only a target with neither stops the undo here.
    if (!target.content && target.object_id && missing.contains(*target.object_id)) {
      return std::unexpected(AppError::refused(
          fmt::format("cannot undo because the staged content of {} is no longer in the repository",
                      change.path)));
    }
  }
  return missing;
}

// Expects that the states have been checked and that `missing` comes from the same changes. Paths
// without an index side are passed over; the others are sorted into removals and entries to set.
Result<void> restore_index(const std::filesystem::path& repository,
                           const std::vector<PathSnapshotChange>& changes,
                           const std::unordered_set<std::string>& missing) {
  std::string removals;
  std::vector<const PathSnapshotChange*> settings;
  for (const PathSnapshotChange& change : changes) {
    if (!change.index) continue;
    if (!change.index->target) {
      // Paths are ended by a NUL byte, so a name that contains a line break stays whole.
      removals.append(change.path).push_back('\0');
      continue;
    }
    settings.push_back(&change);
  }
  // Removals run first. If "a/b" has to go and "a" has to come back as a file, the entry below "a"
  // is gone before "a" is set.
  if (!removals.empty()) VM_TRY(run_recorded(index_removal_run(repository, removals)));
  if (settings.empty()) return {};

  // A gitlink is written only with the commit it recorded.
  std::string entries;
  for (const PathSnapshotChange* change : settings) {
    const FileSnapshot& target = *change->index->target;
    std::string id = target.object_id.value_or("");
    // A blob that has no id yet, or whose object has gone, is written to the repository before the
    // index names it. An id that is still held is used as it is, without hashing.
    if (target.mode != "160000" && (id.empty() || missing.contains(id))) {
      const std::string& content = target.content ? *target.content : std::string();
      GitOutput hashed = VM_TRY(run_recorded(hash_object_run(repository, content)));
      // hash-object prints the id followed by a line break, which must not get into the index
      // entry.
      id = std::string(trim_unicode_space(text::to_utf8_lossy(hashed.stdout_bytes)));
    }
    append_index_entry(entries, target.mode, id, change->path);
  }
  // The entries collected above are set together in one run.
  VM_TRY(run_recorded(index_info_run(repository, entries)));
  return {};
}

}  // namespace

Result<SideState> read_working_tree_file_state(const std::optional<std::filesystem::path>& root,
                                               const std::string& path) {
  // Without a working tree, a file counts as absent and not as an error.
  if (!root) return SideState();
  return read_worktree_file(*root, path);
}

Result<std::vector<WorkingTreeSnapshot>> capture_working_tree_snapshot(
    const std::filesystem::path& repository, const std::optional<std::filesystem::path>& root,
    const std::vector<std::string>& paths, bool working_tree, bool index) {
  for (const std::string& path : paths) VM_TRY(check_worktree_path(path));
  IndexSnapshot entries;
  // The index is read once for all paths. If it was not asked for, the map stays empty and is not
  // consulted below.
  if (index) entries = VM_TRY(capture_index_snapshot(repository, paths));
  std::vector<WorkingTreeSnapshot> captured;
  captured.reserve(paths.size());
  for (const std::string& path : paths) {
    WorkingTreeSnapshot record{path, std::nullopt, std::nullopt};
    if (working_tree) record.working_tree = VM_TRY(read_working_tree_file_state(root, path));
    // This sets the side even for a path without an entry, so that "captured and absent" stays
    // distinct from "not captured".
    if (index) record.index = index_state(entries, path);
    captured.push_back(std::move(record));
  }
  return captured;
}

Result<std::vector<PathSnapshotChange>> build_snapshot_action_entry(
    const std::filesystem::path& repository, const std::optional<std::filesystem::path>& root,
    std::vector<WorkingTreeSnapshot> before) {
  std::vector<std::string> index_paths;
  for (const WorkingTreeSnapshot& record : before) {
    // Only sides captured before the action are compared, so the index is read again for just
    // these paths.
    if (record.index) index_paths.push_back(record.path);
  }
  // The entries now are only compared by object and kept for redo, still reachable from the
  // index until an undo replaces them: reading their blobs would cost as much as the action
  // itself (a stage all writes each as a loose object).
  IndexSnapshot now = VM_TRY(capture_index_snapshot(repository, index_paths, false));
  std::vector<PathSnapshotChange> changes;
  for (WorkingTreeSnapshot& record : before) {
    PathSnapshotChange change{record.path, std::nullopt, std::nullopt};
    if (record.working_tree) {
      SideState current = VM_TRY(read_working_tree_file_state(root, record.path));
      if (!same_state(current, *record.working_tree)) {
        // The state after the action becomes the expected one and the state before it the target.
        // If a file went from "old" to "new", undo expects "new" and writes "old".
        change.working_tree =
            SnapshotTransition{std::move(current), std::move(*record.working_tree)};
      }
    }
    if (record.index) {
      SideState current = index_state(now, record.path);
      if (!same_state(current, *record.index)) {
        change.index = SnapshotTransition{std::move(current), std::move(*record.index)};
      }
    }
    // A path whose captured sides are all as before leaves no change behind.
    if (change.working_tree || change.index) changes.push_back(std::move(change));
  }
  return changes;
}

Result<void> restore_working_tree_snapshot(const std::filesystem::path& repository,
                                           const std::vector<PathSnapshotChange>& changes) {
  // The repository is inspected anew on each restore, so root and git path are those of now and
  // not those of the capture.
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  if (!snapshot.worktree_path) {
    return std::unexpected(AppError::refused("repository has no working tree"));
  }
  const std::filesystem::path root = *snapshot.worktree_path;
  const std::filesystem::path git_path = snapshot.path;

  std::vector<std::string> index_paths;
  for (const PathSnapshotChange& change : changes) {
    if (change.index) index_paths.push_back(change.path);
  }
  IndexSnapshot index_now = VM_TRY(capture_index_snapshot(git_path, index_paths, false));
  // This loop only reads. It runs through all changes before the first write, so a mismatch in the
  // last path still leaves the earlier ones as they were.
  for (const PathSnapshotChange& change : changes) {
    if (change.working_tree) {
      SideState current = VM_TRY(read_worktree_file(root, change.path));
      if (!same_state(current, change.working_tree->expected)) {
        return std::unexpected(AppError::refused(
            fmt::format("cannot undo because {} changed in the working tree", change.path)));
      }
    }
    if (change.index && !same_state(index_state(index_now, change.path), change.index->expected)) {
      return std::unexpected(AppError::refused(
          fmt::format("cannot undo because {} changed in the index", change.path)));
    }
  }
  // This has to come before the files are written, since it can still refuse the whole restore.
  std::unordered_set<std::string> missing = VM_TRY(missing_target_blobs(git_path, changes));

  // A failed write returns at once: files earlier in the list already have their target state, and
  // the index has not been changed yet.
  for (const PathSnapshotChange& change : changes) {
    if (change.working_tree)
      VM_TRY(write_worktree_file(root, change.path, change.working_tree->target));
  }
  return restore_index(git_path, changes, missing);
}

}  // namespace vellumark
