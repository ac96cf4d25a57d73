/*
 * Keeps a branch's first starting point under a ref of its own while its history is rewritten.
 * Saving looks for that ref before writing: a value found there becomes the session's start tip,
 * and only without one does the given tip. The session returned carries the ref name and start tip
 * that the caller needs later to have the ref deleted.
 */
#include "history_actions/rebase_safety_ref.h"

#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"

namespace vellumark {

Result<CommitReorderSession> save_rebase_safety_ref(const std::filesystem::path& repository,
                                                    const std::string& branch,
                                                    const std::string& tip) {
  return save_rebase_safety_ref(
      repository, branch, tip,
      VM_TRY(resolve_revision(repository, std::string(kRebaseSafetyRefPrefix) + branch)));
}

Result<CommitReorderSession> save_rebase_safety_ref(const std::filesystem::path& repository,
                                                    const std::string& branch,
                                                    const std::string& tip,
                                                    const std::optional<std::string>& existing) {
  // For branch "topic" the ref is refs/vellumark/rebase-backups/topic.
  CommitReorderSession session{branch, tip, std::string(kRebaseSafetyRefPrefix) + branch};
  // An empty value counts as no ref, the same as none.
  const bool found = existing && !existing->empty();
  // New and expected value are then the same id, so the update below changes nothing and only
  // confirms that the ref still holds it.
  if (found) session.start_tip = *existing;
  // Guarded either way: a ref written meanwhile is never overwritten.
  VM_TRY(run_history_action_git(
      repository, found ? move_ref_arguments(session.safety_ref, session.start_tip, *existing)
                        : create_ref_arguments(session.safety_ref, session.start_tip)));
  return session;
}

Result<void> delete_rebase_safety_ref(const std::filesystem::path& repository,
                                      const std::string& name, const std::string& expected) {
  // The name comes from the caller; without this test a deletion could reach a branch or a tag.
  if (!name.starts_with(kRebaseSafetyRefPrefix)) {
    return std::unexpected(refusal("invalid rebase safety reference"));
  }
  VM_TRY(run_history_action_git(repository, delete_ref_arguments(name, expected)));
  return {};
}

Result<CommitReorderSession> begin_commit_reorder_session_work(const std::filesystem::path& path,
                                                               const std::string& branch,
                                                               const std::string& expected_tip) {
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const auto* head = std::get_if<BranchHead>(&snapshot.head);
  if (head == nullptr) {
    return std::unexpected(refusal("commit reordering requires a checked out branch"));
  }
  // The tip is compared as text, so `expected_tip` must be a full id. The name is tested first,
  // and HEAD's commit is read only when it matches.
  if (head->name != branch || VM_TRY(read_head_commit(snapshot.path)) != expected_tip) {
    return std::unexpected(AppError::stale("branch history changed; open commit reordering again"));
  }
  return save_rebase_safety_ref(snapshot.path, branch, expected_tip);
}

Result<void> finish_commit_reorder_session_work(const std::filesystem::path& path,
                                                const std::string& safety_ref,
                                                const std::string& expected_start_tip) {
  return delete_rebase_safety_ref(path, safety_ref, expected_start_tip);
}

}  // namespace vellumark
