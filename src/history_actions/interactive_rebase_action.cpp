/*
 * Plans and runs a fixup or an edit stop on the checked-out branch. Planning and execution both go
 * through check_action, which resolves the selection, reads the first-parent line down from HEAD
 * and derives the base and the commits to replay. Execution does this again under the write lock
 * and compares the result with the head and base the user confirmed. Only then does it build the
 * script and hand it to the scripted rebase.
 */
#include "history_actions/interactive_rebase_action.h"

#include <algorithm>
#include <set>

#include "branch_actions/branch_helpers.h"
#include "history_actions/first_parent_line.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/scripted_rebase.h"

namespace vellumark {
namespace {

using contract::InteractiveRebaseAction;

struct CheckedAction {
  RepositorySnapshot snapshot;
  InteractiveRebaseActionPlan plan;
};

Result<void> check_selection_size(const std::vector<std::string>& commits,
                                  InteractiveRebaseAction action) {
  // Later code relies on these counts: the search below ends on the last selected commit, and an
  // edit takes the first of the selection.
  if (action == InteractiveRebaseAction::Fixup && commits.empty()) {
    return std::unexpected(refusal("select at least one commit to fix up"));
  }
  if (action == InteractiveRebaseAction::Edit && commits.size() != 1) {
    return std::unexpected(refusal("select exactly one commit to edit"));
  }
  return {};
}

Result<CheckedAction> check_action(const std::filesystem::path& path,
                                   const std::vector<std::string>& commits,
                                   InteractiveRebaseAction action) {
  for (const std::string& commit : commits) {
    // Git would read such a text as an option, so it is refused before any git run.
    if (commit.starts_with('-')) {
      return std::unexpected(refusal("revision must not begin with \"-\": " + commit));
    }
  }
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  if (!std::holds_alternative<BranchHead>(snapshot.head)) {
    return std::unexpected(refusal("interactive rebase requires a checked out branch"));
  }
  VM_TRY(check_selection_size(commits, action));
  const std::filesystem::path repository = snapshot.path;
  InteractiveRebaseActionPlan plan;
  plan.action = action;
  plan.head = VM_TRY(head_commit_of(snapshot));
  // The set drops duplicates. Two spellings of one commit count once; otherwise the count of
  // commits found could never reach the number selected.
  std::set<std::string> selected;
  for (const std::string& commit : commits) {
    selected.insert(VM_TRY(branch_actions::resolve_commit_oid(repository, commit)));
  }
  plan.selected.assign(selected.begin(), selected.end());

  // The line is read down to the oldest selected commit, and one further for a fixup: the
  // commit it folds into. A selection off the line reads it to the root.
  std::size_t found = 0;
  bool last_found = false;
  std::vector<LineCommit> line =
      VM_TRY(first_parent_line_until(repository, plan.head, [&](const LineCommit& commit) {
        // Returning true ends the line with the current commit. With HEAD D over C, B and A, and B
        // selected, an edit stops at B and replays B, C, D on A. A fixup goes one further to A,
        // replays A, B, C, D and takes A's parent as base.
        if (last_found) return true;
        if (selected.contains(commit.id) && ++found == selected.size()) {
          last_found = true;
          return action == InteractiveRebaseAction::Edit;
        }
        return false;
      }));
  if (found < selected.size()) {
    return std::unexpected(refusal("the selected commit is not on the current branch"));
  }
  if (action == InteractiveRebaseAction::Fixup) {
    // The oldest selected commit is the last one read unless the line went on below it.
    if (selected.contains(line.back().id)) {
      return std::unexpected(
          refusal("the oldest commit cannot be fixed up because it has no predecessor"));
    }
  }
  const LineCommit& first = line.back();
  // The base is this commit's parent, so a root commit cannot be first. With B over the root A, a
  // fixup of B reads down to A and is refused here.
  if (first.parents.size() != 1) {
    return std::unexpected(refusal("commit reordering requires commits with one parent"));
  }
  plan.base = first.parents.front();
  // The line was read from HEAD down, but the plan lists the oldest commit first.
  std::ranges::reverse(line);
  for (const LineCommit& commit : line) {
    if (commit.parents.size() != 1) {
      return std::unexpected(
          refusal("interactive rebase actions do not support merge commits yet"));
    }
    plan.commits.push_back({commit.id, commit.subject});
  }
  // Local changes do not fail the plan; they are reported in it, and execution refuses them.
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  return CheckedAction{std::move(snapshot), std::move(plan)};
}

}  // namespace

Result<InteractiveRebaseActionPlan> plan_interactive_rebase_action_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits,
    InteractiveRebaseAction action) {
  return VM_TRY(check_action(path, commits, action)).plan;
}

Result<HistoryActionResult> execute_interactive_rebase_action_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits,
    InteractiveRebaseAction action, const std::string& expected_head,
    const std::string& expected_base) {
  // Taken before the check and held until the function returns, so no other holder of this lock
  // can change the repository between the check and the rebase.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  CheckedAction checked = VM_TRY(check_action(path, commits, action));
  const InteractiveRebaseActionPlan& plan = checked.plan;
  // Two ids are enough: a commit id fixes its whole history, so with the same head and base the
  // commits between them are the same too.
  if (plan.head != expected_head || plan.base != expected_base) {
    return std::unexpected(
        AppError::stale("repository history changed; review the interactive rebase action again"));
  }
  if (!plan.dirty_paths.empty()) {
    return std::unexpected(refusal("interactive rebase requires a clean working tree"));
  }
  const bool fixup = action == InteractiveRebaseAction::Fixup;
  ScriptedRebase rebase =
      replay_in_order(plan.base, plan.head, plan.commits, fixup ? "Fixup commits" : "Edit commit");
  if (fixup) {
    // The plan's full ids are used, not the caller's texts, which may be short forms or names.
    rebase.script.fixups = plan.selected;
  } else {
    rebase.script.edit = plan.selected.front();
  }
  return run_scripted_interactive_rebase(checked.snapshot, rebase);
}

}  // namespace vellumark
