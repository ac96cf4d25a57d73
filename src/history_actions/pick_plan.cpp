/*
 * Computes what reverting or cherry-picking a commit would change. plan_pick_preview checks the
 * repository, pins HEAD and the commit to ids, validates the mainline against the commit's
 * parents, and fills in the changes, local edits and reachability. It reports dirty paths and
 * reachability without judging them; execute_pick_work does that.
 */
#include "history_actions/pick_plan.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"

namespace vellumark {

// A missing mainline passes even for a merge commit, so that a plan can be shown before a parent
// is chosen.
Result<void> check_mainline(PickAction action, std::size_t parent_count,
                            std::optional<std::uint64_t> mainline) {
  if (!mainline) return {};
  std::string_view word = pick_action_word(action);
  if (parent_count < 2) {
    return std::unexpected(
        refusal(fmt::format("{} mainline parent is only valid for merge commits", word)));
  }
  // Unsigned: 0 wraps round and fails too.
  if (*mainline - 1 >= parent_count) {
    // With two parents, mainline 2 gives 1 and passes, while 3 gives 2 and is refused.
    return std::unexpected(
        refusal(fmt::format("{} mainline parent must be between 1 and {}", word, parent_count)));
  }
  return {};
}

Result<CommitDetails> preview_pick_changes(const CallContext& call, const std::string& commit,
                                           CommitDetails details,
                                           std::optional<std::uint64_t> mainline) {
  // Out-of-range values fall back to the details as given, which also keeps the index below within
  // bounds.
  if (!mainline || *mainline == 0 || *mainline > details.parents.size()) return details;
  // Mainline counts from 1 and the parents from 0, so mainline 2 reads parents[1].
  std::optional<std::string> parent = details.parents[*mainline - 1];
  CommitDetailsResult compared = VM_TRY(load_commit_details_for_action(call, commit, parent, 0));
  return std::move(compared.commit);
}

template <PickAction Action>
Result<PickPlan<Action>> plan_pick_preview(const std::filesystem::path& path,
                                           const std::string& commit,
                                           std::optional<std::uint64_t> mainline) {
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  PickPlan<Action> plan;
  plan.head = VM_TRY(read_head_commit(repository));
  plan.commit = VM_TRY(branch_actions::resolve_commit_oid(repository, commit));
  // The commit's details are read in the repository as the plan inspected it.
  const CallContext call(snapshot);
  CommitDetailsResult details = VM_TRY(load_commit_details(call, plan.commit, std::nullopt, 0));
  // Copied out now, because the details are moved away further down.
  plan.parents = details.commit.parents;
  // Must come before preview_pick_changes, which would answer a wrong mainline with the default
  // comparison instead of an error.
  VM_TRY(check_mainline(Action, plan.parents.size(), mainline));
  plan.mainline = mainline;
  fill_pick_changes(
      plan, VM_TRY(preview_pick_changes(call, plan.commit, std::move(details.commit), mainline)));
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  // Asks whether plan.commit is an ancestor of plan.head, both already fixed as ids.
  plan.reachable = VM_TRY(branch_actions::is_ancestor(repository, plan.commit, plan.head));
  return plan;
}

template Result<RevertPlan> plan_pick_preview<PickAction::Revert>(const std::filesystem::path&,
                                                                  const std::string&,
                                                                  std::optional<std::uint64_t>);
template Result<CherryPickPlan> plan_pick_preview<PickAction::CherryPick>(
    const std::filesystem::path&, const std::string&, std::optional<std::uint64_t>);

}  // namespace vellumark
