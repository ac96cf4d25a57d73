/*
 * Both entry points rebase along one path: names are checked, the write lock is taken, the
 * repository is inspected, and the plan is computed again and compared with the commits the caller
 * expects. Git then runs on the plan's target, and a fresh inspection shows how it ended: a Clean
 * state earns an undo entry, while any other is returned as a result without one. Rebasing another
 * branch adds the way back to the HEAD seen at the start.
 */
#include "history_actions/rebase_execution.h"

#include <fmt/format.h>

#include "git_command/verbs/git_rebase.h"
#include "git_command/verbs/git_switch.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/rebase_plan.h"
#include "history_actions/rebase_runners.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

constexpr const char* kRebaseHistoryChanged =
    "repository history changed; review the rebase action again";

// The head check made before planning cannot cover the target, which is known only once the plan
// has resolved it; comparing head again also catches a move between that check and the planning.
Result<void> check_expected_plan(const RebasePlan& plan, const std::string& expected_head,
                                 const std::string& expected_target) {
  if (plan.head != expected_head || plan.target != expected_target) {
    return std::unexpected(AppError::stale(kRebaseHistoryChanged));
  }
  return {};
}

// The run that puts HEAD back where the snapshot saw it, after git checked the rebased branch
// out.
GitArguments switch_back_arguments(const RepositorySnapshot& before) {
  if (const auto* branch = std::get_if<BranchHead>(&before.head)) {
    return switch_branch_arguments(branch->name);
  }
  if (const auto* detached = std::get_if<DetachedHead>(&before.head)) {
    return switch_detached_arguments(detached->commit);
  }
  // With a branch and a detached commit ruled out, HEAD was an unborn branch, which has no commit
  // to check out and so needs the orphan form.
  return switch_orphan_arguments(std::get<UnbornHead>(before.head).name);
}

}  // namespace

Result<HistoryActionResult> execute_rebase_work(const std::filesystem::path& path,
                                                const std::string& target,
                                                const std::string& expected_head,
                                                const std::string& expected_target) {
  // Only the check matters here, as the result is dropped: a bad name is refused before the lock
  // is taken.
  VM_TRY(trimmed_rebase_name(target));
  // Held until the function returns, so the checks, the rebase and the undo entry fall under one
  // lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot before = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = before.path;
  if (VM_TRY(read_head_commit(repository)) != expected_head) {
    return std::unexpected(AppError::stale("HEAD changed; review the rebase action again"));
  }
  RebasePlan plan = VM_TRY(plan_rebase_work(repository, target));
  VM_TRY(check_expected_plan(plan, expected_head, expected_target));
  if (plan.kind == RebasePlanKind::AlreadyUpToDate) {
    return std::unexpected(refusal("the current branch is already based on the selected target"));
  }
  // Taken from the snapshot made before the rebase, because a stopped rebase leaves HEAD detached.
  const std::string reference = head_ref_name(before);
  // Git gets plan.target, the value just compared with the expected one, and not the name, which
  // could resolve to something else by now.
  GitOutput rebased =
      VM_TRY(run_rebase_with_autostash(before, pinned_rebase_arguments(plan.target)));
  HistoryActionResult result;
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.commit = VM_TRY(read_head_commit(repository));
  // A rebase that stopped has not moved the branch to its final commit yet, so there is no
  // finished move to record.
  if (result.repository.repository_state == RepositoryState::Clean) {
    record_ref_move_action(repository, reference, plan.head, result.commit, true,
                           "Rebase onto " + plan.target_name);
  }
  result.output = combine_git_output(rebased);
  return result;
}

Result<HistoryActionResult> execute_rebase_branch_work(const std::filesystem::path& path,
                                                       const std::string& branch,
                                                       const std::string& target,
                                                       const std::string& expected_head,
                                                       const std::string& expected_target) {
  const std::string branch_name = VM_TRY(trimmed_rebase_name(branch));
  VM_TRY(trimmed_rebase_name(target));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot before = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = before.path;
  VM_TRY(require_rebase_name(branch_name, kNoBranchRefusal));
  if (VM_TRY(resolve_local_branch_commit(repository, branch_name)) != expected_head) {
    return std::unexpected(AppError::stale("branch changed; review the rebase action again"));
  }
  RebasePlan plan = VM_TRY(plan_rebase_branch_work(repository, branch, target));
  VM_TRY(check_expected_plan(plan, expected_head, expected_target));
  const auto* current = std::get_if<BranchHead>(&before.head);
  // False for a detached or unborn HEAD too, even when HEAD stands on the branch's own commit;
  // such a checkout is switched back at the end.
  const bool checked_out = current != nullptr && current->name == branch_name;
  // Local changes are accepted only on the branch being rebased, since for another one git has to
  // leave the current checkout first and return to it later.
  if (!plan.dirty_paths.empty() && !checked_out) {
    return std::unexpected(refusal(
        "rebasing another branch requires a clean working tree; switch to that branch first"));
  }
  if (plan.kind == RebasePlanKind::AlreadyUpToDate) {
    return std::unexpected(
        refusal(fmt::format("{} is already based on the selected target", branch_name)));
  }
  const std::string reference = "refs/heads/" + branch_name;
  GitOutput rebased = VM_TRY(
      run_rebase_with_autostash(before, pinned_rebase_branch_arguments(plan.target, branch_name)));
  HistoryActionResult result;
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  // Read from the branch and not from HEAD, to match the ref that the undo entry names.
  result.commit = VM_TRY(resolve_local_branch_commit(repository, branch_name));
  result.output = combine_git_output(rebased);
  if (result.repository.repository_state != RepositoryState::Clean) return result;
  // The entry is kept before the switch back: the branch has moved whatever the switch does.
  record_ref_move_action(repository, reference, plan.head, result.commit, checked_out,
                         fmt::format("Rebase {} onto {}", branch_name, plan.target_name));
  if (!checked_out) {
    VM_TRY(run_history_action_git(repository, switch_back_arguments(before)));
    // The earlier snapshot still shows the rebased branch checked out, so it is taken again; the
    // commit stays the rebased branch's new tip.
    result.repository = VM_TRY(inspect_repository_retrying(repository));
  }
  return result;
}

}  // namespace vellumark
