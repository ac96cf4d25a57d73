/*
 * Saves local changes, runs the rebase, puts the changes back and folds both outcomes into one
 * result.
 */
#include "history_actions/rebase_runners.h"

#include <fmt/format.h>

#include "history_actions/history_action_autostash.h"
#include "history_actions/history_action_git.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

Result<GitOutput> run_rebase(const std::filesystem::path& repository,
                             const GitArguments& arguments) {
  GitOutput output = VM_TRY(run_history_action(repository_run(repository, arguments)));
  if (output.succeeded()) return output;
  // Git reports failure both for a conflict stop and for a rebase that never got going, so only
  // the state it leaves behind tells them apart.
  RepositorySnapshot after = VM_TRY(inspect_repository_retrying(repository));
  if (after.repository_state == RepositoryState::Rebase) return output;
  return std::unexpected(git_failure(output));
}

}  // namespace

Result<GitOutput> run_rebase_with_autostash(const RepositorySnapshot& before,
                                            const GitArguments& arguments) {
  VM_TRY(save_history_action_autostash(before, "rebase"));
  // Kept as a Result rather than unwrapped with VM_TRY: an early return here would skip the
  // restore and leave the user's changes stashed away.
  Result<GitOutput> rebased = run_rebase(before.path, arguments);
  Result<void> restored = restore_history_action_autostash(before.path);
  if (restored) return rebased;
  if (rebased) {
    return std::unexpected(AppError::git_failed(
        fmt::format("Rebase finished or paused, but local changes could not be restored: {}",
                    restored.error().text())));
  }
  return std::unexpected(
      AppError::git_failed(fmt::format("{}; {}", rebased.error().text(), restored.error().text())));
}

}  // namespace vellumark
