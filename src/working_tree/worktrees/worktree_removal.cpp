/*
 * Plans the end of a linked worktree, removes one, or prunes a stale reference. The plan and the
 * prune both read a repository snapshot and the worktree list, then look the asked path up in that
 * list; the removal skips the lookup and hands the path to git. After a prune the list is read
 * again, because the command's success alone does not settle the result.
 */
#include "working_tree/worktrees/worktree_removal.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_worktree.h"
#include "repository/inspect_repository.h"
#include "working_tree/worktrees/option_like_values.h"
#include "working_tree/worktrees/recorded_change.h"
#include "working_tree/worktrees/worktree_paths.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The pointer leads into entries, so it holds only while that vector lives unchanged; null means
// that no entry matches.
const WorktreeListEntry* find_listed(const std::vector<WorktreeListEntry>& entries,
                                     std::string_view path) {
  auto found = std::find_if(entries.begin(), entries.end(), [&](const WorktreeListEntry& entry) {
    return listed_paths_equal(entry.path, path);
  });
  return found == entries.end() ? nullptr : &*found;
}

AppError no_longer_listed(const std::string& path) {
  return AppError::refused(fmt::format("worktree reference no longer exists: {}", path));
}

bool is_current(const RepositorySnapshot& snapshot, const WorktreeListEntry& entry) {
  return snapshot.worktree_path && listed_paths_equal(*snapshot.worktree_path, entry.path);
}

bool exists_on_disk(const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

}  // namespace

Result<WorktreeRemovalPlan> plan_worktree_removal_work(const fs::path& repository,
                                                       const std::string& worktree_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  std::vector<WorktreeListEntry> entries = VM_TRY(read_worktree_list(repository));
  const WorktreeListEntry* entry = find_listed(entries, worktree_path);
  if (!entry) return std::unexpected(no_longer_listed(worktree_path));
  WorktreeRemovalPlan plan;
  plan.worktree = *entry;
  plan.current = is_current(snapshot, *entry);
  // The ignored files are read at the worktree's own path, so stale and bare entries are passed
  // over and keep a count of 0.
  if (!entry->stale && !entry->bare) {
    GitOutput ignored = VM_TRY(run_git_read(ignored_files_run(entry->path, true)));
    for (std::string_view file : nul_records(ignored.stdout_bytes)) {
      // The count rises for every record, while names stop at the limit: 25 ignored files give a
      // count of 25 and 20 names.
      if (plan.ignored_file_count++ < kPlannedIgnoredFiles) plan.ignored_files.emplace_back(file);
    }
  }
  for (const WorktreeListEntry& other : entries) {
    // An address comparison is enough, as entry points into this same vector.
    if (&other != entry && other.prunable) plan.other_prunable_worktrees.push_back(other.path);
  }
  return plan;
}

Result<void> remove_linked_worktree_at(const fs::path& repository,
                                       const std::string& worktree_path) {
  // The path becomes a git argument, so one that reads as an option is refused before git runs.
  VM_TRY(refuse_option_like("worktree path", worktree_path));
  return run_recorded_change(repository, worktree_remove_arguments(worktree_path));
}

Result<void> prune_worktree_reference(const fs::path& repository,
                                      const std::string& worktree_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  std::vector<WorktreeListEntry> entries = VM_TRY(read_worktree_list(repository));
  const WorktreeListEntry* entry = find_listed(entries, worktree_path);
  if (!entry) return std::unexpected(no_longer_listed(worktree_path));
  if (is_current(snapshot, *entry)) {
    return std::unexpected(AppError::refused("cannot prune the current worktree reference"));
  }
  if (!entry->stale) {
    return std::unexpected(AppError::refused(
        fmt::format("Git does not mark this worktree as stale: {}", entry->path)));
  }
  // A folder present now stops the prune even though the list called the entry stale.
  if (exists_on_disk(entry->path)) {
    return std::unexpected(
        AppError::refused(fmt::format("worktree still exists on disk: {}", entry->path)));
  }
  VM_TRY(run_recorded_change(repository, worktree_prune_arguments()));
  // An error from this second listing is returned too, although the prune has already run by then.
  if (find_listed(VM_TRY(read_worktree_list(repository)), worktree_path)) {
    return std::unexpected(AppError::git_failed(
        fmt::format("Git did not remove the stale worktree reference: {}", worktree_path)));
  }
  return {};
}

}  // namespace vellumark
