/*
 * Answers a status request by reading the entries and the repository snapshot at the same time.
 * The read starts on the path as asked, and once the snapshot is known its result is either used
 * or replaced by a second read at the snapshot's own path.
 */
#include "working_tree/working_tree_status_query.h"

#include <future>

#include "lib/run_beside.h"
#include "working_tree/status_backend.h"

namespace vellumark {

Result<WorkingTreeStatus> query_working_tree_status_work(const CallContext& call,
                                                         std::uint64_t generation) {
  const std::string& path = call.repository().native();
  // The interface asks with the worktree's top folder: its status is read beside the snapshot,
  // which says afterwards whether that guess was the right read.
  const std::filesystem::path& guessed_root = call.repository();
  RepositoryCache& cache = *call.cache();
  bool guessed_pending = false;
  std::future<Result<std::vector<WorkingTreeStatusEntry>>> guessed =
      start_beside([&guessed_root, &cache, &guessed_pending] {
        return read_status_with_backend(guessed_root, cache, guessed_root, &guessed_pending);
      });
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  if (snapshot.is_bare)
    return std::unexpected(AppError::refused("bare repositories do not have a working tree"));
  std::optional<std::filesystem::path> root;
  if (snapshot.worktree_path) root = *snapshot.worktree_path;
  // Both paths must match: asking with /repo/src when the snapshot says /repo makes the guess
  // wrong. An absent worktree path never matches.
  const bool guessed_right = snapshot.path == path && snapshot.worktree_path == path;
  bool pending = false;
  std::vector<WorkingTreeStatusEntry> entries =
      guessed_right ? VM_TRY(guessed.get())
                    : VM_TRY(read_status_with_backend(snapshot.path, cache, root, &pending));
  // The flag is written by the read running beside, so it may be looked at only after get() has
  // returned.
  if (guessed_right) pending = guessed_pending;
  return WorkingTreeStatus{1, generation, std::move(snapshot), std::move(entries), pending};
}

}  // namespace vellumark
