/*
 * Checks that one commit can be taken out of the checked-out branch and replays the rest without
 * it. The shared check resolves the commit, reads the first-parent line from it up to HEAD and
 * fills the plan; the plan call returns that alone. The execute takes the write lock, checks
 * again, compares head and base with the caller's values and then starts the scripted rebase.
 */
#include "history_actions/drop_commit.h"

#include <algorithm>

#include "history_actions/first_parent_walks_beside.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/scripted_rebase.h"

namespace vellumark {
namespace {

// Keeps the snapshot beside the plan, because the rebase needs the state that the check was made
// on.
struct CheckedDrop {
  RepositorySnapshot snapshot;
  DropCommitPlan plan;
};

Result<CheckedDrop> check_drop(const std::filesystem::path& path, const std::string& commit) {
  if (commit.starts_with('-')) {
    return std::unexpected(refusal("revision must not begin with \"-\": " + commit));
  }
  FirstParentWalksBeside walks(path, {commit});
  // git lists the whole working tree from any folder of it, by paths from its top, so the walk
  // starts now, beside the other reads, instead of after the inspection.
  auto dirty_paths = list_dirty_paths_beside(path);
  // A plan and its execute, seconds apart, find the repository's paths and remotes unchanged.
  RepositorySnapshot snapshot =
      VM_TRY(ensure_history_actions_allowed(path, InspectionReuse::SettledParts));
  // A branch without a commit yet is refused along with a detached HEAD, as there is nothing to
  // drop from it.
  if (!std::holds_alternative<BranchHead>(snapshot.head) ||
      !std::get<BranchHead>(snapshot.head).commit) {
    return std::unexpected(refusal("dropping a commit requires a checked out branch"));
  }
  const std::filesystem::path repository = snapshot.path;
  DropCommitPlan plan;
  plan.head = VM_TRY(head_commit_of(snapshot));
  plan.commit = VM_TRY(walks.ids()).front();
  // The line comes back oldest first, so its front is the commit to drop and its back is HEAD.
  std::optional<std::vector<LineCommit>> line =
      VM_TRY(walks.line_down_to(repository, plan.head, plan.commit));
  if (!line) return std::unexpected(refusal("the commit is not on the current branch"));
  const std::vector<std::string>& parents = line->front().parents;
  if (parents.size() != 1) {
    return std::unexpected(refusal("commit reordering requires commits with one parent"));
  }
  // The replay starts from the dropped commit's parent. A root commit has none and was refused
  // above.
  plan.base = parents.front();
  if (std::ranges::any_of(*line, [](const LineCommit& c) { return c.parents.size() != 1; })) {
    return std::unexpected(refusal("dropping commits does not support merge commits yet"));
  }
  // The list includes the dropped commit itself at its front, not just those above it.
  for (const LineCommit& above : *line) plan.commits.push_back({above.id, above.subject});
  plan.subject = line->front().subject;
  plan.dirty_paths = VM_TRY(dirty_paths.get());
  return CheckedDrop{std::move(snapshot), std::move(plan)};
}

}  // namespace

Result<DropCommitPlan> plan_drop_commit_work(const std::filesystem::path& path,
                                             const std::string& commit) {
  return VM_TRY(check_drop(path, commit)).plan;
}

Result<HistoryActionResult> execute_drop_commit_work(const std::filesystem::path& path,
                                                     const std::string& commit,
                                                     const std::string& expected_head,
                                                     const std::string& expected_base) {
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  CheckedDrop checked = VM_TRY(check_drop(path, commit));
  const DropCommitPlan& plan = checked.plan;
  // An unchanged head and base mean the range is still the one the caller saw, since commit ids
  // fix their ancestry.
  if (plan.head != expected_head || plan.base != expected_base) {
    return std::unexpected(
        AppError::stale("repository history changed; review the drop action again"));
  }
  if (!plan.dirty_paths.empty()) {
    return std::unexpected(refusal("dropping a commit requires a clean working tree"));
  }
  ScriptedRebase rebase =
      replay_in_order(plan.base, plan.head, plan.commits, "Drop commit " + plan.subject);
  // The script keeps the full order, and this id marks the one entry in it to leave out. For
  // commits A, B, C with A dropped, the order still names all three.
  rebase.script.drop = plan.commit;
  return run_scripted_interactive_rebase(checked.snapshot, rebase);
}

}  // namespace vellumark
