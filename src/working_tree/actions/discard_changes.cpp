/*
 * Throws away the working-tree changes of one file or of the whole tree: tracked files go back
 * through git, untracked ones are unlinked through a checked parent folder. Both actions inspect
 * the repository, take its write lock, read the status and compare the fingerprint the user
 * confirmed before they change anything. That fingerprint comes from an earlier call of
 * discard_confirmation_fingerprint and is passed back as expected_worktree.
 */
#include "working_tree/actions/discard_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_reset.h"
#include "git_command/verbs/git_restore.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_rm.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "working_tree/actions/action_refusal.h"
#include "working_tree/actions/confined_paths.h"
#include "working_tree/actions/literal_path_runs.h"
#include "working_tree/actions/path_selection.h"
#include "working_tree/actions/raw_status_paths.h"
#include "working_tree/line_counts.h"
#include "working_tree/working_tree_repository.h"
#include "working_tree/worktree_fingerprint.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

using working_tree_actions::refused;

constexpr const char* kOutside = "selected file path is outside the repository worktree";

// The folder that holds the file, checked, and the file's name in it.
Result<ConfinedParent> untracked_file_parent(const std::filesystem::path& worktree,
                                             const std::string& file_path) {
  std::string relative = snapshot_path(file_path);
  if (!is_confined_relative_path(relative, false)) return std::unexpected(refused(kOutside));
  UniqueFd root = VM_TRY(open_worktree_folder(worktree));
  ConfinedOpen opened = open_confined_parent(root.get(), relative);
  // EXDEV is a way out of the worktree or into its ".git", ELOOP a link that must not be followed
  // or a loop of links. Other errors are reported as a missing parent.
  if (opened.error == EXDEV || opened.error == ELOOP) return std::unexpected(refused(kOutside));
  if (opened.error != 0) return std::unexpected(refused("selected file parent does not exist"));
  if (opened.parent.name.empty()) return std::unexpected(refused(kOutside));
  struct stat info {};
  // The link itself is examined, so a dangling link still counts as existing and a link to a
  // folder as a file that can be removed.
  if (::fstatat(opened.parent.folder.get(), opened.parent.name.c_str(), &info,
                AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(refused("selected untracked file no longer exists"));
  }
  if (S_ISDIR(info.st_mode)) {
    return std::unexpected(refused("discarding untracked directories is not supported"));
  }
  return std::move(opened.parent);
}

// What a discard threw away is gone; an older entry undone after it would work on files the
// user no longer has.
void record_discard(const RepositorySnapshot& snapshot) {
  record_unrecorded_change(snapshot.path, "Discard", "threw local changes away");
}

Result<void> no_worktree() { return std::unexpected(refused("repository has no working tree")); }

// The changes a discard of one file (or of everything, without one) would throw away.
Result<std::string> discard_scope_fingerprint(const RepositorySnapshot& snapshot,
                                              const std::optional<std::string>& file_path) {
  if (!file_path) return worktree_fingerprint(snapshot);
  // A changed file matches by the path that was passed in or by a name raw_status_paths gives for
  // it; changes to other files are filtered out.
  std::vector<std::string> raw = VM_TRY(raw_status_paths(snapshot.path, {*file_path}));
  return worktree_fingerprint(snapshot, [&](std::string_view changed) {
    return changed == *file_path || std::find(raw.begin(), raw.end(), changed) != raw.end();
  });
}

// What was confirmed must be what is thrown away: an edit saved after the question refuses.
Result<void> check_confirmed(const RepositorySnapshot& snapshot,
                             const std::optional<std::string>& file_path,
                             const std::optional<std::string>& expected, const char* stale_text) {
  // Without a fingerprint from the caller nothing is compared and the discard goes ahead.
  if (!expected) return {};
  if (VM_TRY(discard_scope_fingerprint(snapshot, file_path)) != *expected) {
    return std::unexpected(AppError::stale(stale_text));
  }
  return {};
}

}  // namespace

Result<void> check_untracked_file(const std::filesystem::path& worktree,
                                  const std::string& file_path) {
  VM_TRY(untracked_file_parent(worktree, file_path));
  return {};
}

// Runs the checks of check_untracked_file again and deletes through the folder descriptor they
// opened, so a parent folder swapped for a link after the check does not redirect the deletion.
Result<void> remove_untracked_file(const std::filesystem::path& worktree,
                                   const std::string& file_path) {
  ConfinedParent parent = VM_TRY(untracked_file_parent(worktree, file_path));
  // Flag 0 removes a file or a link, not what the link leads to, and fails on a directory.
  if (::unlinkat(parent.folder.get(), parent.name.c_str(), 0) != 0) {
    return std::unexpected(io_error(errno));
  }
  return {};
}

Result<void> discard_working_tree_path_work(const std::string& path, const std::string& file_path,
                                            const std::optional<std::string>& expected_worktree) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  // Taken before the status is read, so that another holder of the lock cannot change what the
  // checks below rely on.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(working_tree_status_with_counts(snapshot.path));
  const WorkingTreeStatusEntry* entry = nullptr;
  for (const WorkingTreeStatusEntry& candidate : entries) {
    if (candidate.path == file_path) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) return std::unexpected(refused("selected file has no working-tree changes"));
  constexpr const char* kCannot = "selected file cannot be discarded from its current state";
  if (entry->conflicted || entry->ignored) return std::unexpected(refused(kCannot));
  // A file whose changes are all staged has nothing in the worktree to throw away.
  if (!entry->untracked && !entry->unstaged) return std::unexpected(refused(kCannot));
  std::vector<std::string> paths = VM_TRY(raw_status_paths(snapshot.path, {file_path}));
  VM_TRY(check_confirmed(snapshot, file_path, expected_worktree,
                         "selected file changed; review the discard again"));
  if (entry->untracked) {
    if (!snapshot.worktree_path) return no_worktree();
    for (const std::string& raw : paths)
      VM_TRY(remove_untracked_file(*snapshot.worktree_path, raw));
    return {};
  }
  std::string input;
  VM_TRY(run_logged_path_command(restore_worktree_run(snapshot.path, paths, input)));
  record_discard(snapshot);
  return {};
}

// Takes no write lock. The discard has to be called with the same scope, one file or everything,
// since the fingerprint covers just that.
Result<std::string> discard_confirmation_fingerprint(const std::string& path,
                                                     const std::optional<std::string>& file_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  return discard_scope_fingerprint(snapshot, file_path);
}

Result<void> discard_all_working_tree_changes_work(
    const std::string& path, const std::optional<std::string>& expected_worktree) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(working_tree_status_with_counts(snapshot.path));
  if (!snapshot.worktree_path) return no_worktree();
  const std::filesystem::path worktree = *snapshot.worktree_path;
  bool has_head = run_git_checked(verify_revision_run(snapshot.path, "HEAD", true)).has_value();

  // Every file to delete is checked first, so a folder among them (a nested repository)
  // refuses before the reset rather than after it.
  std::vector<std::string> deletions;
  std::vector<std::string> staged;
  // With a HEAD, the reset takes care of tracked files and only untracked ones need deleting.
  // Without one there is no commit to go back to, so every file that is not ignored is deleted and
  // staged ones also leave the index. With a.txt staged and b.txt untracked, deletions is b.txt
  // when there is a HEAD; when there is none, it is both files, and staged is a.txt.
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (has_head ? entry.untracked : !entry.ignored) deletions.push_back(entry.path);
    if (!has_head && entry.staged) staged.push_back(entry.path);
  }
  deletions = VM_TRY(raw_status_paths(snapshot.path, std::move(deletions)));
  staged = VM_TRY(raw_status_paths(snapshot.path, std::move(staged)));
  for (const std::string& file : deletions) VM_TRY(check_untracked_file(worktree, file));
  // Nothing has been changed up to this point, so a refusal leaves files and index as they were.
  VM_TRY(check_confirmed(snapshot, std::nullopt, expected_worktree,
                         "working tree changed; review the discard again"));

  if (has_head) {
    GitRun reset = repository_run(snapshot.path, reset_arguments("--hard", "HEAD"));
    reset.deadline = kGitChangeDeadline;
    reset.logging = GitLogging::Checked;
    VM_TRY(run_git_checked(reset));
    record_discard(snapshot);
  } else if (!staged.empty()) {
    // Only the index entries go here; the files are in deletions too and are unlinked below.
    // ignore_unmatch keeps a path that is not in the index from failing the run.
    std::string input;
    VM_TRY(run_logged_path_command(
        rm_cached_run(snapshot.path, staged, {.recursive = false, .ignore_unmatch = true}, input)));
    record_discard(snapshot);
  }
  // Comes after the git step, so a failed reset deletes nothing here. An error stops the loop,
  // with the git step and earlier deletions already done.
  for (const std::string& file : deletions) VM_TRY(remove_untracked_file(worktree, file));
  return {};
}

}  // namespace vellumark
