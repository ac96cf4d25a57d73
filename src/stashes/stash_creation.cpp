/*
 * Creates stashes from all changes, from the staged ones, or from the unstaged and untracked ones.
 * Each command opens the repository through open_for_stash_change and checks the message, then
 * takes the write lock and looks for something to stash before it runs git's push. The first two
 * finish in push_and_list. The unstaged form also captures the affected files beforehand, compares
 * refs/stash on both sides of the push and records an undo action.
 */
#include "stashes/stash_creation.h"

#include <unordered_set>

#include "errors/visible_names.h"
#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_stash.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "stashes/stash_git_runs.h"
#include "stashes/stash_list.h"
#include "stashes/stash_refusal.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

using stashes::refused;

// Empty when the snapshot carries no worktree path. The capture and the undo record are given this
// same value, so both work from one root.
std::optional<std::filesystem::path> worktree_root(const RepositorySnapshot& snapshot) {
  if (!snapshot.worktree_path) return std::nullopt;
  return std::filesystem::path(*snapshot.worktree_path);
}

// Both callers hold the write lock here. A failed list read is returned as an error although the
// push has already gone through, so an error does not prove that nothing was stashed.
Result<std::vector<StashEntry>> push_and_list(const RepositorySnapshot& snapshot,
                                              StashPushKind kind, const std::string& message) {
  VM_TRY(run_logged_stash_git(snapshot.path, stash_push_arguments(kind, message)));
  return read_stash_list(snapshot.path);
}

}  // namespace

AppError stash_not_created_error() { return refused("Git did not create a stash"); }

std::string default_stash_message(const RepositoryHead& head, const std::string& message) {
  std::string_view trimmed = trim_unicode_space(message);
  // A message of blanks alone counts as empty: "  " on branch main gives "Stash on main", while "
  // fix " gives "fix".
  if (!trimmed.empty()) return std::string(trimmed);
  if (const auto* branch = std::get_if<BranchHead>(&head)) return "Stash on " + branch->name;
  if (const auto* unborn = std::get_if<UnbornHead>(&head)) return "Stash on " + unborn->name;
  return "Stash on detached HEAD";
}

Result<std::vector<std::string>> list_unstaged_paths(const std::filesystem::path& repository) {
  // Two runs are needed because a diff against the index does not report files git has never
  // tracked.
  GitOutput changed = VM_TRY(run_git_checked(unstaged_paths_run(repository)));
  GitOutput untracked = VM_TRY(run_git_checked(untracked_files_run(repository)));
  std::vector<std::string> paths;
  // The views point into the two outputs above, which must outlive this set; only the paths kept
  // are copied.
  std::unordered_set<std::string_view> seen;
  for (const std::string* output : {&changed.stdout_bytes, &untracked.stdout_bytes}) {
    for (std::string_view path : nul_records(*output)) {
      // The insertion succeeds only for a path not met before: a, b from the first run and b, c
      // from the second give a, b, c.
      if (seen.insert(path).second) paths.emplace_back(path);
    }
  }
  return paths;
}

Result<std::vector<StashEntry>> create_stash_work(const std::filesystem::path& path,
                                                  const std::string& message) {
  RepositorySnapshot snapshot = VM_TRY(open_for_stash_change(path));
  std::string trimmed(trim_unicode_space(message));
  // Unlike the staged and unstaged forms, which fall back to a default message, this one refuses a
  // blank message.
  if (trimmed.empty()) return std::unexpected(refused("stash message cannot be empty"));
  VM_TRY(require_visible_name(trimmed, "the stash message"));
  // Taken before the look at the working tree and held until return, so the check and the push
  // fall under one lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  if (VM_TRY(working_tree_is_clean(snapshot.path)))
    return std::unexpected(refused("working tree has no changes to stash"));
  return push_and_list(snapshot, StashPushKind::Everything, trimmed);
}

Result<std::vector<StashEntry>> create_staged_stash_work(const std::filesystem::path& path,
                                                         const std::string& message) {
  RepositorySnapshot snapshot = VM_TRY(open_for_stash_change(path));
  // The message the user typed; a default one names a branch git already has.
  VM_TRY(require_visible_name(message, "the stash message"));
  std::string stash_message = default_stash_message(snapshot.head, message);
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(snapshot.path));
  GitOutput staged = VM_TRY(run_git_checked(staged_paths_run(snapshot.path)));
  // Unstaged or untracked changes do not count here: a tree with only those is refused before
  // git's push runs.
  if (staged.stdout_bytes.empty())
    return std::unexpected(refused("there are no staged changes to stash"));
  return push_and_list(snapshot, StashPushKind::Staged, stash_message);
}

Result<std::vector<StashEntry>> create_unstaged_stash_work(const std::filesystem::path& path,
                                                           const std::string& message) {
  RepositorySnapshot snapshot = VM_TRY(open_for_stash_change(path));
  VM_TRY(require_visible_name(message, "the stash message"));
  std::string stash_message = default_stash_message(snapshot.head, message);
  const std::filesystem::path repository = snapshot.path;
  const std::optional<std::filesystem::path> root = worktree_root(snapshot);
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  std::vector<std::string> paths = VM_TRY(list_unstaged_paths(repository));
  if (paths.empty()) return std::unexpected(refused("there are no unstaged changes to stash"));
  // Must come before the push, which takes these changes out of the working tree; afterwards the
  // files no longer hold what the undo record needs.
  std::vector<WorkingTreeSnapshot> before =
      VM_TRY(capture_working_tree_snapshot(repository, root, paths, true, false));

  // The stash recorded is the one this push made: refs/stash must have moved, whatever older
  // stashes the list holds.
  std::optional<std::string> top_before = VM_TRY(resolve_revision(repository, "refs/stash"));
  VM_TRY(run_logged_stash_git(repository,
                              stash_push_arguments(StashPushKind::Unstaged, stash_message)));
  std::optional<std::string> top_after = VM_TRY(resolve_revision(repository, "refs/stash"));
  std::vector<StashEntry> stashes = VM_TRY(read_stash_list(repository));
  // A successful exit alone is not taken as proof. With the top at A before and B after, the list
  // must start with B; an unmoved or absent top, an empty list or another first entry is an error,
  // and no undo action is recorded.
  if (!top_after || top_after == top_before || stashes.empty() ||
      stashes.front().commit != *top_after)
    return std::unexpected(stash_not_created_error());

  // Refers into the list, which therefore has to stay unaltered until the undo action is recorded.
  const StashEntry& created = stashes.front();
  VM_TRY(record_unstaged_stash_action(repository, root, "Stash unstaged changes", std::move(before),
                                      {created.commit, created.message}));
  return stashes;
}

}  // namespace vellumark
