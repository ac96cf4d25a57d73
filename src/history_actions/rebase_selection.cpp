/*
 * Plans and runs the move of a branch's topmost commits onto a target. The plan resolves the
 * selection to full ids, compares it with the first-parent chain, then with the whole range above
 * the base, and last looks at each commit's parents, so that what git replays is what was
 * selected. The run takes the write lock, plans again, matches the result against the ids and the
 * branch the caller saw, and only then rebases and records the move for undo.
 */
#include "history_actions/rebase_selection.h"

#include <algorithm>
#include <unordered_set>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rebase.h"
#include "history/inspection/commit_resolution.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/rebase_plan.h"
#include "history_actions/rebase_runners.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/selection_reads.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

constexpr const char* kDuplicateRefusal = "the rebase selection contains duplicate commits";

// The full ids of the entries in their order, refused at the first one met twice. One batch
// resolves them all; when an entry fails, they are gone through one by one, so that a duplicate
// before the failing entry is what the user hears of.
Result<std::vector<std::string>> resolve_selection(const std::filesystem::path& repository,
                                                   const std::vector<std::string>& entries) {
  Result<std::vector<std::string>> batch = resolve_selected_commits(repository, entries);
  std::vector<std::string> selected;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string id =
        batch ? (*batch)[i] : VM_TRY(branch_actions::resolve_commit_oid(repository, entries[i]));
    // Compared after resolving, so a short and a full id of one commit, or a branch name and its
    // tip, count as duplicates.
    if (!seen.insert(id).second) return std::unexpected(refusal(kDuplicateRefusal));
    selected.push_back(std::move(id));
  }
  return selected;
}

// The newest `count` commits of HEAD's first-parent chain, newest first: the listing stops
// there, however long the history.
Result<std::vector<std::string>> first_parent_chain(const std::filesystem::path& repository,
                                                    const std::string& head, std::size_t count) {
  const std::string revisions[] = {head};
  GitOutput output = VM_TRY(run_git_read(first_parent_ids_run(repository, revisions, count)));
  std::vector<std::string> chain;
  for (std::string_view line : output_lines(output.stdout_bytes)) {
    if (!line.empty()) chain.emplace_back(line);
  }
  return chain;
}

}  // namespace

Result<RebasePlan> plan_rebase_selection_work(const std::filesystem::path& path,
                                              const std::vector<std::string>& commits,
                                              const std::string& target) {
  for (const std::string& entry : commits) {
    if (entry.starts_with('-')) return std::unexpected(revision_looks_like_option(entry));
  }
  std::string target_name = VM_TRY(trimmed_rebase_name(target));
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  if (!std::holds_alternative<BranchHead>(snapshot.head)) {
    return std::unexpected(refusal("rebase selected requires a checked-out branch"));
  }
  // The refusal spells the limit out, so its text must change together with kRebaseSelectionLimit.
  if (commits.empty() || commits.size() > kRebaseSelectionLimit) {
    return std::unexpected(refusal("select between 1 and 500 commits to rebase"));
  }
  RebasePlan plan;
  plan.kind = RebasePlanKind::Rebase;
  plan.head = VM_TRY(read_head_commit(repository));
  std::vector<std::string> selected = VM_TRY(resolve_selection(repository, commits));
  // A set, because the caller may list the commits in any order. Duplicates are already refused,
  // so it holds exactly n ids.
  const std::unordered_set<std::string> members(selected.begin(), selected.end());
  const std::size_t n = selected.size();
  // One more than was selected, to learn the base as well: with 3 commits selected, chain[0] to
  // chain[2] must be the selection and chain[3] is the commit below it.
  std::vector<std::string> chain = VM_TRY(first_parent_chain(repository, plan.head, n + 1));
  // A chain of n or fewer has no commit left to serve as the base, as when the selection reaches
  // the root. Otherwise the newest n ids are distinct, so if all are members they are the whole
  // selection; a gap puts an unselected id among them.
  if (chain.size() <= n ||
      !std::all_of(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(n),
                   [&](const std::string& id) { return members.contains(id); })) {
    return std::unexpected(
        refusal("select a continuous range on the checked-out branch ending at its tip; omitted "
                "commits cannot be silently removed by rebase"));
  }
  plan.merge_base = chain[n];
  plan.commits = VM_TRY(list_range_commits(repository, plan.merge_base, plan.head));
  // The chain follows first parents only, while the range also holds what merges brought in. If
  // tip M merges S into A, and M and A are selected, the chain shows 2 commits but the range has
  // 3, and the count gives S away.
  if (plan.commits.size() != n ||
      !std::all_of(plan.commits.begin(), plan.commits.end(),
                   [&](const PlannedCommit& commit) { return members.contains(commit.id); })) {
    return std::unexpected(
        refusal("the selection includes merged history; use interactive rebase to review its full "
                "commit plan"));
  }
  // Every parent in one listing: a merge whose other parents lie below the base passes the range
  // test above.
  auto details = VM_TRY(read_selected_commits(repository, selected, false));
  for (const std::string& id : selected) {
    if (details.at(id).parents.size() >= 2) {
      return std::unexpected(
          refusal("rebase selected does not flatten merge commits; use interactive rebase"));
    }
  }
  // An empty target is refused only now, so that anything wrong with the selection is reported
  // first.
  VM_TRY(require_rebase_name(target_name, kNoTargetRefusal));
  plan.target_name = std::move(target_name);
  plan.target = VM_TRY(branch_actions::resolve_commit_oid(repository, plan.target_name));
  // Such a target would be one of the commits being replayed, and the range would be put on top of
  // a part of itself.
  if (members.contains(plan.target)) {
    return std::unexpected(refusal("choose a target outside the selected commits"));
  }
  CommitDiffPreview preview = VM_TRY(preview_commit_diff(repository, plan.merge_base, plan.head));
  plan.files = std::move(preview.files);
  plan.additions = preview.additions;
  plan.deletions = preview.deletions;
  plan.subject = VM_TRY(read_commit_subject(repository, plan.target));
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  return plan;
}

Result<HistoryActionResult> execute_rebase_selection_work(const std::filesystem::path& path,
                                                          const std::vector<std::string>& commits,
                                                          const std::string& target,
                                                          const std::string& expected_head,
                                                          const std::string& expected_target,
                                                          const std::string& expected_branch) {
  // Held until the function returns, so that no other holder of this lock can change the
  // repository between the checks, the rebase and the undo record.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  // Planned again from the repository as it is now; the ids of the plan the user saw serve only
  // for the comparison below.
  RebasePlan plan = VM_TRY(plan_rebase_selection_work(path, commits, target));
  if (plan.head != expected_head || plan.target != expected_target) {
    return std::unexpected(
        AppError::stale("repository history changed; review the selected rebase again"));
  }
  // The plan carries no snapshot, so one is taken for the branch test, the ref name and the saving
  // of local changes. The branch needs its own test because two branches can share a tip, which
  // the ids above cannot tell apart.
  RepositorySnapshot before = VM_TRY(inspect_repository_retrying(path));
  const auto* branch = std::get_if<BranchHead>(&before.head);
  if (branch == nullptr || branch->name != expected_branch) {
    return std::unexpected(
        AppError::stale("checked-out branch changed; review the selected rebase again"));
  }
  // Read before the rebase, since git detaches HEAD while it replays and a stopped rebase leaves
  // it detached.
  const std::string reference = head_ref_name(before);
  // The ids just checked are passed instead of the target's name, so a target branch that moves
  // now does not change where the commits land.
  GitOutput rebased = VM_TRY(run_rebase_with_autostash(
      before, pinned_rebase_onto_arguments(plan.target, plan.merge_base)));
  HistoryActionResult result;
  result.repository = VM_TRY(inspect_repository_retrying(before.path));
  result.commit = VM_TRY(read_head_commit(before.path));
  // A rebase stopped by a conflict also gets this far. Its HEAD is then only a point midway, and
  // there is no finished move to record for undo.
  if (result.repository.repository_state == RepositoryState::Clean) {
    record_ref_move_action(before.path, reference, plan.head, result.commit, true,
                           "Rebase selected onto " + plan.target_name);
  }
  result.output = combine_git_output(rebased);
  return result;
}

}  // namespace vellumark
