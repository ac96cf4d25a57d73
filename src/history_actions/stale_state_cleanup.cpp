/*
 * Under the write lock, drops leftover interactive rebase state and restores a leftover
 * auto-stash, but only in a Clean repository: a rebase that stands stopped still needs its state,
 * so otherwise it succeeds without touching either.
 */
#include "history_actions/stale_state_cleanup.h"

#include "history_actions/history_action_autostash.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/rewrite_bookkeeping.h"
#include "repository/inspect_repository.h"

namespace vellumark {

Result<void> cleanup_stale_interactive_rebase_plan_state_work(const std::filesystem::path& path) {
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.repository_state != RepositoryState::Clean) return {};
  clear_interactive_rebase_state(snapshot.path);
  return restore_history_action_autostash(snapshot.path);
}

}  // namespace vellumark
