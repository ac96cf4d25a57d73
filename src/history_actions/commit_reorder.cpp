/*
 * Works out the new order of a range of commits and hands it to the scripted rebase. Plan and
 * execute share one check, which resolves both revisions, finds the first-parent range that holds
 * them, refuses ranges it cannot replay and lists the commits in their new order. The execute runs
 * that check again under the write lock and goes on only if head and base are still those the
 * caller saw and the working tree is clean.
 */
#include "history_actions/commit_reorder.h"

#include <algorithm>

#include "history/inspection/commit_resolution.h"
#include "history_actions/first_parent_walks_beside.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/scripted_rebase.h"

namespace vellumark {
namespace {

// The snapshot travels with the plan so that the execute starts the rebase from the same
// repository state the check read.
struct CheckedReorder {
  RepositorySnapshot snapshot;
  CommitReorderPlan plan;
};

// The range without the source, the source put back beside the target.
std::vector<LineCommit> reordered(std::vector<LineCommit> range, const std::string& source,
                                  const std::string& target,
                                  contract::CommitReorderPlacement placement) {
  // Both ids must be in the range and must differ, since neither search result is tested here;
  // check_reorder makes sure of it first.
  auto dragged = std::ranges::find(range, source, &LineCommit::id);
  LineCommit moved = std::move(*dragged);
  range.erase(dragged);
  auto at = std::ranges::find(range, target, &LineCommit::id);
  // The range is oldest first, while Before puts the commit on the newer side of the target. With
  // A, B, C and A dragged onto C, erasing leaves B, C; Before gives B, C, A and the other
  // placement B, A, C.
  if (placement == contract::CommitReorderPlacement::Before) ++at;
  range.insert(at, std::move(moved));
  return range;
}

Result<CheckedReorder> check_reorder(const std::filesystem::path& path, const std::string& source,
                                     const std::string& target,
                                     contract::CommitReorderPlacement placement) {
  // A leading dash could be read by git as an option, so both texts are checked before the walks
  // pass them on.
  for (const std::string* revision : {&source, &target}) {
    if (revision->starts_with('-')) return std::unexpected(revision_looks_like_option(*revision));
  }
  FirstParentWalksBeside walks(path, {source, target});
  // git lists the whole working tree from any folder of it, by paths from its top, so the walk
  // starts now, beside the other reads, instead of after the inspection.
  auto dirty_paths = list_dirty_paths_beside(path);
  // A plan and its execute, seconds apart, find the repository's paths and remotes unchanged.
  RepositorySnapshot snapshot =
      VM_TRY(ensure_history_actions_allowed(path, InspectionReuse::SettledParts));
  if (!std::holds_alternative<BranchHead>(snapshot.head)) {
    return std::unexpected(refusal("commit reordering requires a checked out branch"));
  }
  const std::filesystem::path repository = snapshot.path;
  CommitReorderPlan plan;
  plan.head = VM_TRY(head_commit_of(snapshot));
  std::vector<std::string> ids = VM_TRY(walks.ids());
  // The ids come back in the order the revisions were given: source, then target.
  plan.source = std::move(ids[0]);
  plan.target = std::move(ids[1]);
  if (plan.source == plan.target) {
    return std::unexpected(refusal("drag a commit onto an adjacent commit"));
  }
  // The range runs from the older of the two; each walk stops below the commit it looks for.
  std::optional<std::vector<LineCommit>> range =
      VM_TRY(walks.line_down_to(repository, plan.head, plan.source));
  if (!range) return std::unexpected(refusal("the dragged commit is not on the current branch"));
  // A target missing from the source's range is either older than the source or off the branch.
  // The second walk tells which, and when it succeeds its range holds both commits, because the
  // source was already found above.
  if (std::ranges::find(*range, plan.target, &LineCommit::id) == range->end()) {
    range = VM_TRY(walks.line_down_to(repository, plan.head, plan.target));
    if (!range) return std::unexpected(refusal("the target commit is not on the current branch"));
  }
  // The oldest commit's only parent becomes the base of the replay, so a root commit, which has
  // none, is refused here.
  if (range->front().parents.size() != 1) {
    return std::unexpected(refusal("commit reordering requires commits with one parent"));
  }
  plan.base = range->front().parents.front();
  if (std::ranges::any_of(*range, [](const LineCommit& c) { return c.parents.size() != 1; })) {
    return std::unexpected(refusal("commit reordering does not support merge commits yet"));
  }
  // The plan lists commits oldest first in their new order, the order the execute copies into the
  // rebase script.
  for (LineCommit& commit : reordered(std::move(*range), plan.source, plan.target, placement)) {
    plan.commits.push_back({std::move(commit.id), std::move(commit.subject)});
  }
  plan.dirty_paths = VM_TRY(dirty_paths.get());
  return CheckedReorder{std::move(snapshot), std::move(plan)};
}

}  // namespace

Result<CommitReorderPlan> plan_commit_reorder_work(const std::filesystem::path& path,
                                                   const std::string& source,
                                                   const std::string& target,
                                                   contract::CommitReorderPlacement placement) {
  return VM_TRY(check_reorder(path, source, target, placement)).plan;
}

Result<HistoryActionResult> execute_commit_reorder_work(const std::filesystem::path& path,
                                                        const std::string& source,
                                                        const std::string& target,
                                                        contract::CommitReorderPlacement placement,
                                                        const std::string& expected_head,
                                                        const std::string& expected_base) {
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  // The check is repeated after the lock is taken, so the comparison below is made on what the
  // repository holds now, not on the caller's earlier plan.
  CheckedReorder checked = VM_TRY(check_reorder(path, source, target, placement));
  const CommitReorderPlan& plan = checked.plan;
  if (plan.head != expected_head || plan.base != expected_base) {
    return std::unexpected(
        AppError::stale("repository history changed; review the commit reorder again"));
  }
  // Only the execute refuses a dirty tree; a plan still succeeds and reports the paths.
  if (!plan.dirty_paths.empty()) {
    return std::unexpected(refusal("commit reordering requires a clean working tree"));
  }
  ScriptedRebase rebase;
  rebase.base = plan.base;
  rebase.expected_head = plan.head;
  for (const PlannedCommit& planned : plan.commits) rebase.script.order.push_back(planned.id);
  rebase.label = "Reorder commits";
  return run_scripted_interactive_rebase(checked.snapshot, rebase);
}

}  // namespace vellumark
