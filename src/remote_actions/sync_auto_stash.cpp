/*
 * Sets local changes aside as a stash and later applies that same stash, tracking it by commit id.
 * The caller keeps the id the first step returns and passes it to the restore; when no id came
 * back there is nothing to restore. If the restore fails, the last function joins both failures
 * into one error that names the stash.
 */
#include "remote_actions/sync_auto_stash.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/verbs/git_stash.h"
#include "remote_actions/remote_action_steps.h"
#include "text/utf8.h"

namespace vellumark {

Result<std::optional<std::string>> auto_stash_before_fast_forward(
    const std::filesystem::path& worktree, const std::string& branch) {
  if (VM_TRY(list_sync_dirty_paths(worktree)).empty()) return std::optional<std::string>();
  // The tip may already be an older stash, so it is read first: only a tip that differs afterwards
  // belongs to this push.
  auto before = VM_TRY(branch_actions::resolve_optional_revision(worktree, "refs/stash"));
  VM_TRY(branch_actions::run_logged_git_text(
      worktree, stash_push_arguments(StashPushKind::Everything,
                                     "Vellumark auto-stash before fast-forwarding " + branch)));
  auto after = VM_TRY(branch_actions::resolve_optional_revision(worktree, "refs/stash"));
  // Git saved nothing after all (it said so and exited 0): there is nothing to bring back.
  if (!after || after == before) return std::optional<std::string>();
  return after;
}

Result<std::string> restore_sync_auto_stash(const std::filesystem::path& worktree,
                                            const std::string& stash) {
  std::string output = VM_TRY(
      branch_actions::run_logged_git_text(worktree, stash_apply_arguments(false, true, stash)));
  GitOutput listed = VM_TRY(run_git_checked(stash_list_run(worktree)));
  // Dropping takes a list name, and those shift as entries come and go, so the name is looked up
  // by commit only now. If no entry holds the commit, nothing is dropped.
  for (const StashListEntry& entry : parse_stash_list(text::to_utf8_lossy(listed.stdout_bytes))) {
    if (entry.commit != stash) continue;
    append_action_output(output, VM_TRY(branch_actions::run_logged_git_text(
                                     worktree, stash_drop_arguments(entry.name))));
    break;
  }
  return output;
}

AppError stash_retained_error(const std::string& first, const std::string& stash,
                              const AppError& restore) {
  return AppError::git_failed(
      fmt::format("{}; could not reapply local changes; the auto-stash {} was retained: {}", first,
                  stash, restore.text()));
}

}  // namespace vellumark
