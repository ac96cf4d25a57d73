/*
 * Carries uncommitted changes between two worktrees by stashing them in the source and applying
 * that stash in the destination, which works because linked worktrees share their objects and
 * refs/stash. move_worktree_changes_work makes all its checks first, then pushes, applies and
 * finally drops the stash. After the push the stash is known by its commit id, since its position
 * in the list can shift. An error after the push does not remove the stash, so the changes can
 * still be recovered from it.
 */
#include "working_tree/worktrees/worktree_change_move.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_reset.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_status.h"
#include "git_command/verbs/git_submodule.h"
#include "repository/inspect_repository.h"
#include "repository/repository_settings.h"
#include "text/unicode_space.h"
#include "tool_compatibility/capability_evidence.h"
#include "working_tree/worktree_list.h"
#include "working_tree/worktrees/worktree_paths.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

AppError refusal(std::string_view sentence) { return AppError::refused(std::string(sentence)); }

// A read's combined output: a warning on standard error counts as something printed.
Result<std::string> output_of(const std::string& worktree, GitArguments arguments) {
  return checked_text(run_git(repository_run(worktree, std::move(arguments))));
}

// An id git prints, read from standard output alone so a warning never becomes part of it.
Result<std::string> printed_id(const std::string& worktree, GitArguments arguments) {
  GitOutput output = VM_TRY(run_git_read(repository_run(worktree, std::move(arguments))));
  return std::string(trim_unicode_space(output.stdout_bytes));
}

// A change, in the git operation log whatever its outcome.
Result<std::string> logged_change(const std::string& worktree, GitArguments arguments) {
  GitRun run = repository_run(worktree, std::move(arguments));
  run.deadline = kGitChangeDeadline;
  run.logging = GitLogging::Checked;
  return checked_text(run_git(run));
}

// Any printed text counts as a change, so a warning alone is enough to have a destination refused.
Result<bool> has_changes(const std::string& worktree) {
  std::string printed = VM_TRY(output_of(worktree, changes_listing_arguments()));
  return !printed.empty();
}

// Full ids only: 40 hex digits for SHA-1 or 64 for SHA-256. An abbreviated id or an error text
// does not pass.
bool is_object_id(std::string_view text) {
  return (text.size() == 40 || text.size() == 64) &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Being listed is not enough: a matching entry that is bare, prunable or stale does not count.
bool find_available_worktree(const std::vector<WorktreeListEntry>& entries, std::string_view path) {
  return std::any_of(entries.begin(), entries.end(), [&](const WorktreeListEntry& entry) {
    return listed_paths_equal(entry.path, path) && !entry.bare && !entry.prunable && !entry.stale;
  });
}

// Applies, unstages and verifies, in that order. On an error the destination stays as the failed
// step left it; putting the source back is up to the caller.
Result<void> apply_recovery_stash_in_destination(const std::string& source,
                                                 const std::string& destination,
                                                 const std::string& stash) {
  // The push has just emptied the source and the destination was checked before it, so anything
  // found now was written in between and would get mixed up with the moved changes.
  if (VM_TRY(has_changes(source)) || VM_TRY(has_changes(destination))) {
    return std::unexpected(AppError::stale("A worktree changed while preparing the move."));
  }
  VM_TRY(logged_change(destination, stash_apply_arguments(false, false, stash)));
  // Applying a stash can stage files that are new to the branch. The mixed reset sets the index
  // back to HEAD and leaves the working files alone.
  VM_TRY(logged_change(destination, reset_arguments("--mixed", "HEAD")));
  if (!VM_TRY(output_of(destination, staged_names_arguments())).empty()) {
    return std::unexpected(
        AppError::git_failed("Could not verify that all moved changes are unstaged."));
  }
  return {};
}

}  // namespace

Result<void> move_worktree_changes_work(const std::string& source_path,
                                        const std::string& destination_path) {
  RepositorySnapshot source = VM_TRY(inspect_repository_retrying(source_path));
  RepositorySnapshot destination = VM_TRY(inspect_repository_retrying(destination_path));
  // Each linked worktree has a git directory of its own, but those of one repository share the
  // common directory, so that is what gets compared.
  if (same_path(source.path, destination.path) || source.is_bare || destination.is_bare ||
      !same_path(source.git_common_directory, destination.git_common_directory)) {
    return std::unexpected(refusal("Choose another worktree belonging to this repository."));
  }
  if (destination.repository_state != RepositoryState::Clean ||
      source.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        refusal("Finish the current Git operation in both worktrees before moving changes."));
  }
  if (!find_available_worktree(VM_TRY(read_worktree_list(source.path)), destination.path)) {
    return std::unexpected(
        refusal("The destination is not an available worktree of this repository."));
  }
  // The destination has to start clean because the mixed reset after the apply would also unstage
  // whatever was staged there before.
  if (VM_TRY(has_changes(destination.path))) {
    return std::unexpected(refusal(
        "The destination worktree has uncommitted changes. Commit or stash them before moving "
        "changes."));
  }
  // With nothing to save, the push would add no stash and refs/stash would still name an older
  // one.
  if (!VM_TRY(has_changes(source.path))) {
    return std::unexpected(refusal("There are no uncommitted changes to move."));
  }
  // A stash does not hold edits made inside a submodule, so they would stay behind in the source.
  std::string submodules = VM_TRY(output_of(source.path, submodule_changes_arguments()));
  if (!submodules.empty()) {
    return std::unexpected(
        refusal("Commit or stash changes inside submodules before moving changes."));
  }

  // Any failure here means there is no stash yet.
  std::optional<std::string> previous;
  // Kept to tell afterwards whether the push really added a stash.
  if (auto top = printed_id(source.path, verify_own_revision_arguments("refs/stash", true))) {
    previous = *top;
  }
  // The first step that alters anything: from here on the source's changes live in the stash.
  VM_TRY(logged_change(source.path, stash_push_arguments(StashPushKind::Everything,
                                                         std::string(kMoveRecoveryStashMessage))));
  std::string stash =
      VM_TRY(printed_id(source.path, verify_own_revision_arguments("refs/stash^{commit}", false)));
  // If refs/stash named the same commit before and after, the push saved nothing, and applying
  // that commit would bring in older, unrelated changes.
  if ((previous && *previous == stash) || !is_object_id(stash)) {
    return std::unexpected(AppError::git_failed(
        "Git returned an unfamiliar recovery stash ID; no changes were applied to the "
        "destination. Inspect the stash list to recover source changes."));
  }

  if (auto moved = apply_recovery_stash_in_destination(source.path, destination.path, stash);
      !moved) {
    // The source gets its changes back from the same stash, which is kept whether or not this
    // works. The outcome only picks the sentence in the message; the move is reported as failed
    // either way.
    bool restored =
        logged_change(source.path, stash_apply_arguments(false, true, stash)).has_value();
    return std::unexpected(AppError::git_failed(fmt::format(
        "Move to {} did not complete: {}. {} Recovery stash {} was retained. The destination may "
        "contain partially applied changes or conflicts; inspect it before retrying.",
        destination.path, moved.error().text(),
        restored ? "Source changes were restored."
                 : "Source restoration also failed; recover from the retained stash.",
        stash)));
  }

  // Dropping takes a list name, not a commit id, so the list is read afresh. If another stash was
  // pushed meanwhile, ours has gone from stash@{0} to stash@{1}, and dropping the top one would
  // destroy the other.
  GitOutput listed = VM_TRY(run_git_checked(stash_list_run(source.path)));
  std::vector<StashListEntry> stashes = parse_stash_list(listed.stdout_bytes);
  auto recovery = std::find_if(stashes.begin(), stashes.end(),
                               [&](const StashListEntry& entry) { return entry.commit == stash; });
  // A stash no longer in the list has already been removed, and the move still counts as done.
  if (recovery != stashes.end()) {
    if (auto dropped = logged_change(source.path, stash_drop_arguments(recovery->name)); !dropped) {
      // The changes have arrived by now; the error reports only the leftover stash, and its text
      // has to say so.
      return std::unexpected(AppError::git_failed(fmt::format(
          "Changes were moved successfully to {} and are unstaged, but recovery stash {} could "
          "not be removed: {}",
          destination.path, stash, dropped.error().text())));
    }
  }
  record_git_capability("git_move_worktree_changes", "supported",
                        "Validated related worktrees, captured a recovery stash, applied it, and "
                        "verified an unstaged destination.");
  return {};
}

}  // namespace vellumark
