/*
 * Plans a cherry-pick of several commits and runs it as one git command. Both entry points go
 * through plan_selection, which checks the selection, reads the commits and the state they share,
 * and sorts them so that parents come before children. The plan is handed out without a lock; the
 * execute builds it again while holding the write lock and goes on only if HEAD and the ids match
 * what the caller passes back. No ref, index or file changes until those checks have passed.
 */
#include "history_actions/cherry_pick_selection.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cherry_pick.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "history/inspection/commit_details.h"
#include "history_actions/history_action_git.h"
#include "history_actions/pick_plan.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/selection_reads.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kCherryPickHeadChanged =
    "HEAD changed; review the cherry-pick selection again";

// Holds two orders: `resolved` follows the caller's list, `plan.commits` the order of picking.
// They must not be matched by index.
struct SelectionPlanning {
  std::filesystem::path repository;
  CherryPickSelectionPlan plan;
  std::vector<std::string> resolved;  // each entry's full id, in the order given
};

// The commits reachable from the selection and not from HEAD, parents before children. The
// walk stops at HEAD, so it costs what the selection adds, not the whole history; a selected
// commit it does not list is one HEAD already holds.
Result<std::vector<std::string>> new_commits_in_order(const std::filesystem::path& repository,
                                                      const std::vector<std::string>& selected,
                                                      const std::string& head) {
  std::vector<std::string> revisions = selected;
  // The caret leaves out HEAD and all its ancestors. The walk also lists commits nobody selected:
  // with A-B-C-D, HEAD at A and only D selected, it gives B, C, D.
  revisions.push_back("^" + head);
  GitOutput output = VM_TRY(run_git_checked(commit_ids_oldest_first_run(repository, revisions)));
  std::vector<std::string> ids;
  for (std::string_view line : output_lines(output.stdout_bytes)) ids.emplace_back(line);
  return ids;
}

// The execute needs no commit's changes: only what decides whether and in which order git is
// to pick them.
Result<SelectionPlanning> plan_selection(const std::filesystem::path& path,
                                         const std::vector<std::string>& commits,
                                         bool with_changes) {
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  SelectionPlanning planning;
  planning.repository = snapshot.path;
  const std::filesystem::path& repository = planning.repository;
  // The message spells out the upper bound, so it has to change together with
  // kMostSelectedCommits.
  if (commits.empty() || commits.size() > kMostSelectedCommits) {
    return std::unexpected(refusal("select between 1 and 500 commits to cherry-pick"));
  }
  // Read before everything the plan is built from and compared again at the end, so a move of HEAD
  // between the two reads is noticed.
  std::string head = VM_TRY(read_head_commit(repository));
  // What every entry's plan shares is read once: the working tree and HEAD.
  std::vector<std::string> dirty_paths = VM_TRY(list_dirty_paths(repository));
  planning.resolved = VM_TRY(resolve_selected_commits(repository, commits));
  std::unordered_map<std::string, CommitDetails> details =
      VM_TRY(read_selected_commits(repository, planning.resolved, with_changes));
  std::vector<CherryPickPlan> plans;
  plans.reserve(commits.size());
  for (const std::string& id : planning.resolved) {
    CherryPickPlan plan;
    plan.head = head;
    plan.commit = id;
    // A commit named twice is refused below; each copy reads the same details.
    CommitDetails read = details.at(id);
    // Copied out before `read` is moved away on the next line.
    plan.parents = read.parents;
    fill_pick_changes(plan, std::move(read));
    plan.dirty_paths = dirty_paths;
    plans.push_back(std::move(plan));
  }
  std::vector<std::string> ordered =
      VM_TRY(new_commits_in_order(repository, planning.resolved, head));
  std::unordered_set<std::string> not_in_head(ordered.begin(), ordered.end());

  std::vector<CherryPickPlan> accepted;
  std::unordered_set<std::string> accepted_ids;
  for (CherryPickPlan& plan : plans) {
    // The ids are already resolved, so a short id and the full id of one commit count as
    // duplicates too.
    if (accepted_ids.contains(plan.commit)) {
      return std::unexpected(refusal("the cherry-pick selection contains duplicate commits"));
    }
    // A merge can only be picked with a mainline parent number, and one number would apply to the
    // whole run. The execute passes none.
    if (plan.parents.size() > 1) {
      return std::unexpected(
          refusal("pick merge commits individually to choose their mainline parent"));
    }
    // A commit missing from the walk is HEAD itself or an ancestor of it, so picking it would add
    // nothing new.
    plan.reachable = !not_in_head.contains(plan.commit);
    if (plan.reachable) {
      return std::unexpected(refusal(
          fmt::format("commit {} is already reachable from HEAD", plan.commit.substr(0, 7))));
    }
    accepted_ids.insert(plan.commit);
    accepted.push_back(std::move(plan));
  }

  // Maps each id to its index in `accepted`, and loses the entry once that plan is placed.
  // Selecting D then B gives D:0, B:1; the walk B, C, D then places B, skips C as unselected, and
  // places D.
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < accepted.size(); ++i) position.emplace(accepted[i].commit, i);
  for (const std::string& id : ordered) {
    auto found = position.find(id);
    if (found == position.end()) continue;
    planning.plan.commits.push_back(std::move(accepted[found->second]));
    position.erase(found);
  }
  // An id left here was selected but never placed. Failing keeps the plan from silently becoming
  // shorter than the selection.
  if (!position.empty()) {
    return std::unexpected(AppError::git_failed(
        "Git did not return every selected commit; cherry-pick is unavailable"));
  }
  // HEAD read once for all entries: a HEAD that moved meanwhile is caught here.
  if (VM_TRY(read_head_commit(repository)) != head) {
    return std::unexpected(AppError::stale(std::string(kCherryPickHeadChanged)));
  }
  planning.plan.head = std::move(head);
  return planning;
}

}  // namespace

// Reads the changes of each commit for display. The caller needs the returned head and full ids to
// run the execute.
Result<CherryPickSelectionPlan> plan_cherry_pick_selection_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits) {
  SelectionPlanning planning = VM_TRY(plan_selection(path, commits, true));
  return std::move(planning.plan);
}

Result<HistoryActionResult> execute_cherry_pick_selection_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits,
    const std::string& expected_head) {
  // Taken before planning and held until return, so the checks and the pick happen under the same
  // lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  SelectionPlanning planning = VM_TRY(plan_selection(path, commits, false));
  const std::filesystem::path& repository = planning.repository;
  if (planning.plan.head != expected_head) {
    return std::unexpected(AppError::stale(std::string(kCherryPickHeadChanged)));
  }
  // Only the plan's own full ids are sure to name what the user confirmed.
  if (planning.resolved != commits) {
    return std::unexpected(
        AppError::stale("repository history changed; review the cherry-pick selection again"));
  }
  // Planning only reports dirty paths; the refusal comes here, so a plan can still be shown over
  // local changes.
  for (const CherryPickPlan& plan : planning.plan.commits) {
    if (!plan.dirty_paths.empty()) {
      return std::unexpected(refusal("cherry-pick requires a clean working tree"));
    }
  }
  // Taken from the plan, not from `commits`: the caller's order could put a child before its
  // parent.
  std::vector<std::string> ordered;
  ordered.reserve(planning.plan.commits.size());
  for (const CherryPickPlan& plan : planning.plan.commits) ordered.push_back(plan.commit);
  // Kept as a Result, not unwrapped at once, because a run that stops on a conflict has still
  // changed the repository and must be recorded below.
  Result<std::string> ran =
      run_history_action_git(repository, cherry_pick_arguments(ordered, std::nullopt));
  record_unrecorded_change(repository, "Cherry-pick",
                           ran ? "made commits" : "changed the index and working tree");
  // A failed run returns here, after its change was recorded.
  std::string output = VM_TRY(std::move(ran));
  HistoryActionResult result;
  // Both reads follow the run, so they describe the repository after the picks; `commit` is the
  // new HEAD.
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.commit = VM_TRY(read_head_commit(repository));
  result.output = std::move(output);
  return result;
}

}  // namespace vellumark
