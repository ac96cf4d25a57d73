/*
 * Squashes a contiguous first-parent run of the current branch into one commit. The entry point
 * takes the write lock, checks HEAD, stashes local changes, runs the squash, and restores the
 * stash whether or not the squash succeeded. In between, the selection is matched against HEAD's
 * first-parent line, the message is composed, and a route is chosen: soft reset and commit when
 * the newest selected commit is HEAD, otherwise a scripted rebase whose final tree is compared
 * with the old one. A selection that does not qualify is refused before the branch moves.
 */
#include "history_actions/squash_commits.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_commit.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_reset.h"
#include "history/inspection/commit_resolution.h"
#include "history_actions/first_parent_line.h"
#include "history_actions/history_action_autostash.h"
#include "history_actions/history_action_git.h"
#include "history_actions/interactive_rebase_todo.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/scripted_rebase.h"
#include "repository/inspect_repository.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using contract::InteractiveRebaseTodoAction;

constexpr std::string_view kSquashHeadChanged = "HEAD changed; review the squash action again";
constexpr std::string_view kNotContiguous =
    "squash requires a contiguous first-parent range on the current branch";

// HEAD's first-parent line down to the commit below the selection (newest first), read only
// that far; the index of the newest selected commit in it, the line's length when none is on it.
struct LineToBase {
  std::vector<LineCommit> line;
  std::size_t top = 0;
};

Result<LineToBase> read_line_to_base(const std::filesystem::path& repository,
                                     const std::string& head,
                                     const std::set<std::string>& selected) {
  // Until a selected commit turns up the stop test cannot hold, so a selection that is not on this
  // line costs a walk of the whole first-parent history.
  std::optional<std::size_t> top;
  std::size_t seen = 0;
  LineToBase found;
  // The test runs after `seen` has counted the current commit. With two commits selected and `top`
  // at 3, it first holds at `seen` 6, on index 5: the commit just below the range, which the
  // caller uses as the base.
  found.line = VM_TRY(first_parent_line_until(repository, head, [&](const LineCommit& commit) {
    if (!top && selected.contains(commit.id)) top = seen;
    ++seen;
    // Enough once the line passes the selection's length below its top.
    return top && seen > *top + selected.size();
  }));
  found.top = top.value_or(found.line.size());
  return found;
}

// The full message of the newest commit without its trailing white space, then the subjects of
// the older ones, newest to oldest, each line ended.
Result<std::string> compose_squash_message(const std::filesystem::path& repository,
                                           const std::vector<LineCommit>& range) {
  const std::vector<std::string> newest = {range.front().id};
  GitOutput output = VM_TRY(run_git_checked(newest_commit_message_run(repository, newest)));
  std::string message = text::to_utf8_lossy(output.stdout_bytes);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
    message.pop_back();
  }
  // For a newest message "Fix b" and older subjects "Add b" and "Add a" the text is "Fix b", a
  // blank line, "Add b", "Add a". An empty newest message gets no blank line, so the text then
  // starts with the first older subject.
  if (range.size() > 1) {
    if (!message.empty()) message += "\n\n";
    for (std::size_t at = 1; at < range.size(); ++at) {
      if (at > 1) message += '\n';
      message += range[at].subject;
    }
  }
  return message + "\n";
}

// At HEAD: the branch stands on the base while git commits the unchanged index; a commit that
// fails (a refusing hook, nothing left to commit) puts the branch back on the old HEAD, so the
// auto-stash restores onto what the user had.
Result<HistoryActionResult> squash_at_head(const std::filesystem::path& repository,
                                           const std::string& head, const std::string& base,
                                           const std::string& message) {
  // A soft reset moves the branch but not the index, so whatever is staged becomes the squashed
  // commit. That is why the caller refuses a dirty tree first.
  VM_TRY(run_history_action_git(repository, reset_arguments("--soft", base)));
  GitOutput committed = VM_TRY(run_history_action(commit_run(repository, {}, message)));
  if (!committed.succeeded()) {
    (void)run_history_action_git(repository, reset_arguments("--soft", head));
    return std::unexpected(git_failure(committed));
  }
  HistoryActionResult result;
  result.commit = VM_TRY(read_head_commit(repository));
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.output = combine_git_output(committed);
  return result;
}

Result<HistoryActionResult> squash_below_head(const RepositorySnapshot& snapshot,
                                              const std::string& base,
                                              const std::set<std::string>& selected,
                                              const std::string& head, const std::string& message) {
  const std::filesystem::path repository = snapshot.path;
  InteractiveRebaseTodoPlan plan = VM_TRY(plan_interactive_rebase_todo_checked(snapshot, base));
  // The plan carries its own reading of HEAD; if it differs, the selected range was worked out on
  // a line that is no longer the branch's.
  if (plan.head != head) return std::unexpected(AppError::stale(std::string(kSquashHeadChanged)));
  ScriptedRebase rebase;
  rebase.base = plan.base;
  rebase.expected_head = head;
  for (const PlannedCommit& commit : plan.commits) {
    const bool first = rebase.script.todo.empty();
    InteractiveRebaseTodoAction action = first ? InteractiveRebaseTodoAction::Reword
                                         : selected.contains(commit.id)
                                             ? InteractiveRebaseTodoAction::Fixup
                                             : InteractiveRebaseTodoAction::Pick;
    std::optional<std::string> text;
    if (first) text = message;
    rebase.script.order.push_back(commit.id);
    rebase.script.todo.push_back({commit.id, action, std::move(text)});
  }
  rebase.label = "Squash commits";
  // Without this, clearing up after the rebase would also delete a safety ref that was there
  // before it.
  rebase.keep_earlier_safety_ref = true;
  HistoryActionResult result = VM_TRY(run_scripted_interactive_rebase(snapshot, rebase));
  // A rebase that stopped, on a conflict for instance, is a result and not an error; there is no
  // final tree to compare until it is finished.
  if (result.repository.repository_state != RepositoryState::Clean) return result;
  // Squashing only redraws commit boundaries, so the new tip must have the old HEAD's tree. By now
  // the branch is already rewritten and the run has recorded its undo entry, which is what the
  // message sends the user to.
  if (VM_TRY(read_revision_id(repository, head + "^{tree}")) !=
      VM_TRY(read_revision_id(repository, result.commit + "^{tree}"))) {
    return std::unexpected(AppError::git_failed(
        "squash changed the final tree unexpectedly; undo the history action before continuing"));
  }
  record_git_capability(
      "git_squash_below_head", "supported",
      "Combined the selected range, replayed later commits, and verified the final tree is "
      "unchanged.");
  return result;
}

Result<HistoryActionResult> squash_commit_range(const std::filesystem::path& path,
                                                const std::vector<std::string>& commits,
                                                const std::string& expected_head) {
  // The caller's snapshot predates the auto-stash; this one describes the repository after it, and
  // the rebase route works from it.
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  const std::string head = VM_TRY(head_commit_of(snapshot));
  if (head != expected_head)
    return std::unexpected(AppError::stale(std::string(kSquashHeadChanged)));
  if (commits.size() < 2) return std::unexpected(refusal("select at least two commits to squash"));
  if (!VM_TRY(list_dirty_paths(repository)).empty()) {
    return std::unexpected(refusal("squash requires a clean working tree"));
  }
  std::set<std::string> selected;
  for (const std::string& commit : commits) {
    if (commit.starts_with('-')) return std::unexpected(revision_looks_like_option(commit));
    selected.insert(VM_TRY(branch_actions::resolve_commit_oid(repository, commit)));
  }
  // The earlier count was of entries as given; this one is of resolved ids. A branch name and the
  // id of its tip pass the first check and collapse to one commit here.
  if (selected.size() < 2) {
    return std::unexpected(refusal("select at least two distinct commits to squash"));
  }
  LineToBase walk = VM_TRY(read_line_to_base(repository, head, selected));
  if (walk.top == walk.line.size()) {
    return std::unexpected(refusal("the selected commits are not on the current branch"));
  }
  // Counts selected commits downwards from the newest without a gap. With D, C, B, A on the line
  // (newest first) and D and B selected, it stops at 1 of 2, so the range is not whole.
  std::size_t length = 0;
  while (walk.top + length < walk.line.size() &&
         selected.contains(walk.line[walk.top + length].id)) {
    ++length;
  }
  const bool whole = length == selected.size();
  // The index is valid because the commit at `top` is itself selected, making `length` at least 1.
  // A last commit without parents leaves no base to reset to or rebase onto.
  if (walk.line[walk.top + length - 1].parents.empty()) {
    return std::unexpected(
        refusal(whole ? "squashing a range that includes the root commit is not supported yet"
                      : std::string(kNotContiguous)));
  }
  if (!whole) return std::unexpected(refusal(std::string(kNotContiguous)));
  std::vector<LineCommit> range(walk.line.begin() + static_cast<std::ptrdiff_t>(walk.top),
                                walk.line.begin() + static_cast<std::ptrdiff_t>(walk.top + length));
  std::string message = VM_TRY(compose_squash_message(repository, range));
  // The newest selected commit is HEAD: nothing above it has to be replayed, so no rebase is
  // needed.
  if (walk.top == 0) {
    return squash_at_head(repository, head, walk.line[length].id, message);
  }
  return squash_below_head(snapshot, walk.line[walk.top + length].id, selected, head, message);
}

}  // namespace

Result<HistoryActionResult> squash_commits_work(const std::filesystem::path& path,
                                                const std::vector<std::string>& commits,
                                                const std::string& expected_head) {
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  // Checked before the auto-stash, so that a stale request leaves local changes where they are.
  if (VM_TRY(read_head_commit(snapshot.path)) != expected_head) {
    return std::unexpected(AppError::stale(std::string(kSquashHeadChanged)));
  }
  VM_TRY(save_history_action_autostash(snapshot, "squash"));
  // Held rather than returned at once on failure: once the stash is saved, a failed squash must
  // still reach the restore below.
  Result<HistoryActionResult> squashed = squash_commit_range(snapshot.path, commits, expected_head);
  Result<void> restored = restore_history_action_autostash(snapshot.path);
  // A failed restore is an error even when the squash succeeded, so an error from here does not
  // mean that history is unchanged. When both failed, both texts are reported.
  if (!restored) {
    return std::unexpected(AppError::git_failed(
        squashed ? "Squash finished or paused, but local changes could not be restored: " +
                       restored.error().text()
                 : squashed.error().text() + "; " + restored.error().text()));
  }
  if (!squashed) return squashed;
  // The squash took its snapshot before the local changes came back; the result has to show the
  // working tree with them.
  squashed->repository = VM_TRY(inspect_repository_retrying(snapshot.path));
  return squashed;
}

}  // namespace vellumark
