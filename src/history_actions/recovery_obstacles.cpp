/*
 * Gathers what blocks a recovery action and turns it into a refusal. The reading is done once per
 * snapshot, and the refusal is then a pure decision over it, which lets the plan ask about all
 * three actions and the execution about one with the same answer. Held locks block every action,
 * an unrecorded step blocks continue, and leftover files block abort.
 */
#include "history_actions/recovery_obstacles.h"

#include <fmt/format.h>

#include "history_actions/held_git_locks.h"
#include "history_actions/history_action_git.h"
#include "history_actions/recovery_plan.h"

namespace vellumark {
namespace {

std::string_view operation_noun(RepositoryState state) {
  switch (state) {
    case RepositoryState::Rebase:
      return "rebase";
    case RepositoryState::CherryPick:
      return "cherry-pick";
    case RepositoryState::Revert:
      return "revert";
    default:
      return "operation";
  }
}

}  // namespace

Result<RecoveryObstacles> read_recovery_obstacles(const RepositorySnapshot& snapshot) {
  RecoveryObstacles obstacles;
  obstacles.held_locks = list_held_git_locks(snapshot);
  obstacles.step = VM_TRY(read_step_in_progress(snapshot));
  // A step that was not interrupted is still returned, since the execution completes its records;
  // it has no unrecorded commit or leftovers to look up.
  if (!obstacles.step || !obstacles.step->interrupted()) return obstacles;
  std::vector<RecoveryCommit> commit =
      VM_TRY(read_commit_summary(snapshot.path, obstacles.step->commit));
  // Without a readable summary the field stays empty, and the refusal falls back to the full id in
  // the step.
  if (!commit.empty()) obstacles.interrupted_step = std::move(commit.front());
  obstacles.leftover_paths = VM_TRY(list_step_leftovers(snapshot.path, *obstacles.step));
  return obstacles;
}

std::optional<AppError> obstacle_refusal(const RecoveryObstacles& obstacles,
                                         contract::OperationRecoveryAction action,
                                         RepositoryState state) {
  using enum contract::OperationRecoveryAction;
  // Tested first because it holds for any action. One lock gives "remove it", two give "remove
  // them".
  if (!obstacles.held_locks.empty()) {
    return refusal(fmt::format("another Git process holds {}; if none is running, remove {} and "
                               "try again",
                               fmt::join(obstacles.held_locks, ", "),
                               obstacles.held_locks.size() == 1 ? "it" : "them"))
        .with_git_failure(GitFailure::LockHeld);
  }
  // With the command "pick", the short id 1a2b3c4 and the subject "Fix parser" the text starts
  // "git stopped before recording pick 1a2b3c4 (Fix parser)"; without a summary the bracketed part
  // is gone.
  if (action == Continue && obstacles.step && obstacles.step->interrupted()) {
    const RecoveryCommit* commit =
        obstacles.interrupted_step ? &*obstacles.interrupted_step : nullptr;
    return refusal(fmt::format(
        "git stopped before recording {} {}{}; continuing would leave that commit out: abort the "
        "{} and start it again",
        obstacles.step->command, commit ? commit->short_id : obstacles.step->commit,
        commit ? fmt::format(" ({})", commit->subject) : std::string(), operation_noun(state)));
  }
  if (action == Abort && !obstacles.leftover_paths.empty()) {
    return refusal(fmt::format(
        "abort cannot restore the files the interrupted step left: {}; discard them first",
        fmt::join(obstacles.leftover_paths, ", ")));
  }
  return std::nullopt;
}

}  // namespace vellumark
