/*
 * Carries out one continue, skip or abort of a stopped git operation while holding the repository
 * write lock. The state is read afresh and compared with the one the caller expects; then unmerged
 * paths, an action the state does not offer and the obstacles are refused in turn, before git is
 * run. What git did is recorded before its failure is returned. A repository that comes out clean
 * has its rebase bookkeeping cleared and its autostash restored, and the result holds a snapshot
 * taken after that.
 */
#include "history_actions/recovery_execution.h"

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_operation_steps.h"
#include "history_actions/history_action_autostash.h"
#include "history_actions/history_action_git.h"
#include "history_actions/recovery_git.h"
#include "history_actions/recovery_obstacles.h"
#include "history_actions/recovery_plan.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/rewrite_bookkeeping.h"
#include "history_actions/undo_recording.h"
#include "platform/private_folder.h"
#include "repository/inspect_repository.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

std::string_view action_name(contract::OperationRecoveryAction action) {
  switch (action) {
    case contract::OperationRecoveryAction::Continue:
      return "continue";
    case contract::OperationRecoveryAction::Skip:
      return "skip";
    case contract::OperationRecoveryAction::Abort:
      return "abort";
  }
  return "";
}

// Completed by " operation" in the undo record, so a skip reads "Skip in operation".
std::string_view action_label(contract::OperationRecoveryAction action) {
  switch (action) {
    case contract::OperationRecoveryAction::Continue:
      return "Continue";
    case contract::OperationRecoveryAction::Skip:
      return "Skip in";
    case contract::OperationRecoveryAction::Abort:
      return "Abort";
  }
  return "";
}

// An empty hooks folder for one command, removed with whatever is in it when it goes.
Result<platform::ScopedPrivateFolder> temporary_hooks_folder() {
  auto folder = platform::ScopedPrivateFolder::make("vellumark-no-hooks");
  if (!folder) {
    return std::unexpected(AppError::git_failed(fmt::format(
        "could not create temporary hooks directory: {}", std::strerror(folder.error()))));
  }
  return std::move(*folder);
}

}  // namespace

Result<RepositoryActionResult> execute_operation_recovery_work(
    const std::filesystem::path& path, RepositoryState expected_state,
    contract::OperationRecoveryAction action, bool skip_hooks) {
  using enum contract::OperationRecoveryAction;
  // A local held until the function returns, so the state check, git's run and the clean-up all
  // fall under one lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot before = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = before.path;
  // The arguments below are chosen from expected_state. Had a cherry-pick turned into a merge
  // since the plan was shown, they would belong to the wrong operation.
  if (before.repository_state != expected_state) {
    return std::unexpected(
        AppError::stale("repository operation changed; review the recovery action again"));
  }
  RecoveryArguments offered = VM_TRY(recovery_git_arguments(expected_state));
  // Only a continue needs everything resolved; skip and abort are ways out of a conflict. The
  // check precedes the one for availability, so a continue in the Conflict state names the paths
  // instead of being called unavailable.
  if (action == Continue) {
    std::vector<std::string> unmerged = VM_TRY(list_conflicted_paths(repository));
    if (!unmerged.empty()) {
      return std::unexpected(
          refusal(fmt::format("resolve and stage all conflicted paths before continuing: {}",
                              fmt::join(unmerged, ", "))));
    }
  }
  const std::optional<GitArguments>& chosen = offered.of(action);
  if (!chosen) {
    return std::unexpected(refusal(
        fmt::format("{} is not available for the current Git operation", action_name(action))));
  }
  RecoveryObstacles obstacles = VM_TRY(read_recovery_obstacles(before));
  if (std::optional<AppError> blocked = obstacle_refusal(obstacles, action, expected_state)) {
    return std::unexpected(std::move(*blocked));
  }
  // Declared outside the block below because the folder is removed with its owner, and git must
  // still find it when it runs.
  std::optional<platform::ScopedPrivateFolder> hooks;
  GitArguments arguments;
  if (action == Continue && skip_hooks) {
    hooks.emplace(VM_TRY(temporary_hooks_folder()));
    arguments = hooks_folder_pins(hooks->path());
  }
  // A step git committed but was killed before it recorded: git's continue would commit it
  // again ("nothing to commit") and its abort would keep the step's commit.
  if (obstacles.step) VM_TRY(complete_step_records(before, *obstacles.step));
  if (action == Skip) discard_skipped_reword(repository);
  // Appended after any hook pins, since git takes its global options ahead of the verb.
  arguments.insert(arguments.end(), chosen->begin(), chosen->end());
  RepositoryActionResult result;
  // Not unwrapped yet: a rebase can commit several steps and then fail on the next conflict, and
  // that change must be recorded as well.
  Result<std::string> ran = run_operation_recovery_git(repository, expected_state, arguments);
  record_unrecorded_change(repository, fmt::format("{} operation", action_label(action)),
                           "changed HEAD and the index");
  result.output = VM_TRY(std::move(ran));
  RepositorySnapshot after = VM_TRY(inspect_repository_retrying(repository));
  if (hooks) {
    record_git_capability(
        "git_recovery_skip_hooks", "supported",
        "Continued a resolved operation using a temporary command-scoped hooks directory.");
  }
  // An operation that only moved on to its next stop is not clean; its bookkeeping and autostash
  // then stay for the next recovery action.
  if (after.repository_state == RepositoryState::Clean) {
    clear_interactive_rebase_state(repository);
    VM_TRY(restore_history_action_autostash(repository));
  }
  // Read once more because restoring the autostash can change the repository after the previous
  // snapshot.
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  return result;
}

}  // namespace vellumark
