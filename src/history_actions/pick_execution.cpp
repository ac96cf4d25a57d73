/*
 * Runs a confirmed revert or cherry-pick of one commit. Under the repository's write lock it
 * computes the plan again and compares it with what the caller confirmed, and git runs only if
 * nothing differs. The outcome is recorded before a git failure is returned, and a success is
 * answered with a fresh snapshot, the new HEAD and git's output.
 */
#include "history_actions/pick_execution.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_cherry_pick.h"
#include "git_command/verbs/git_revert.h"
#include "history_actions/history_action_git.h"
#include "history_actions/pick_plan.h"
#include "history_actions/preflight.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {

// One body serves both actions; `revert` is fixed at compile time and picks the arguments, the
// messages and the reachability rule.
template <PickAction Action>
Result<HistoryActionResult> execute_pick_work(const std::filesystem::path& path,
                                              const std::string& commit,
                                              const std::string& expected_head,
                                              std::optional<std::uint64_t> mainline) {
  constexpr bool revert = Action == PickAction::Revert;
  const std::string_view word = pick_action_word(Action);
  // Taken before the first read and held until the function returns, so that the checks and the
  // git run fall under the same lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  std::string head = VM_TRY(read_head_commit(repository));
  // Tested before the plan is computed again, so a moved HEAD is reported as stale and not as some
  // later refusal.
  if (head != expected_head) {
    return std::unexpected(
        AppError::stale(fmt::format("HEAD changed; review the {} action again", word)));
  }
  std::string resolved = VM_TRY(branch_actions::resolve_commit_oid(repository, commit));
  PickPlan<Action> plan = VM_TRY(plan_pick_preview<Action>(repository, resolved, mainline));
  // A plan for a merge commit may lack a mainline, since check_mainline accepts none. Git needs to
  // know which parent to compare with, so the missing choice is refused here.
  if (!plan.mainline && plan.parents.size() >= 2) {
    return std::unexpected(refusal(fmt::format("{} requires choosing a merge parent", word)));
  }
  // Only the plan's own full id is sure to name what the user confirmed: a name may have moved.
  if (plan.head != expected_head || plan.commit != resolved || commit != resolved ||
      plan.mainline != mainline) {
    return std::unexpected(AppError::stale(
        fmt::format("repository history changed; review the {} action again", word)));
  }
  if (!plan.dirty_paths.empty()) {
    return std::unexpected(refusal(fmt::format("{} requires a clean working tree", word)));
  }
  // A revert needs a commit HEAD already holds, a cherry-pick one it does not. With `reachable`
  // true, the revert goes on and the cherry-pick is refused.
  if (plan.reachable != revert) {
    return std::unexpected(refusal(revert ? "the selected commit is not reachable from HEAD"
                                          : "the selected commit is already reachable from HEAD"));
  }
  GitArguments arguments =
      revert ? revert_arguments(resolved, mainline) : cherry_pick_arguments({resolved}, mainline);
  // The result is kept unopened, because an early return here would skip the record below.
  Result<std::string> ran = run_history_action_git(repository, arguments);
  // A pick that stops on a conflict has changed the index and files all the same.
  record_unrecorded_change(repository, revert ? "Revert" : "Cherry-pick",
                           ran ? "made a commit" : "changed the index and working tree");
  // A failed run leaves the function here, after it has been recorded.
  std::string output = VM_TRY(std::move(ran));
  HistoryActionResult result;
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.commit = VM_TRY(read_head_commit(repository));
  result.output = std::move(output);
  return result;
}

// The template's body is in this source file, so both actions are instantiated here for callers
// that see just the declaration.
template Result<HistoryActionResult> execute_pick_work<PickAction::Revert>(
    const std::filesystem::path&, const std::string&, const std::string&,
    std::optional<std::uint64_t>);
template Result<HistoryActionResult> execute_pick_work<PickAction::CherryPick>(
    const std::filesystem::path&, const std::string&, const std::string&,
    std::optional<std::uint64_t>);

}  // namespace vellumark
