/*
 * Turns a branch and an optional base into an interactive rebase plan, and later runs the user's
 * edited version of that plan. Planning and execution both pass through check_todo_in, so one set
 * of rules decides the base, the ancestry and the commit range. The execution takes the repository
 * write lock, builds the plan afresh under it, compares HEAD with the one the caller saw and
 * checks the items. Only then is the scripted rebase filled in and started; the first refusal ends
 * the work before that.
 */
#include "history_actions/interactive_rebase_todo.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_list.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/rebase_base_candidates.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/scripted_rebase.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using contract::InteractiveRebaseTodoAction;
using contract::InteractiveRebaseTodoItem;

// Names the candidate added for a base the caller chose that is not among the listed ones.
constexpr std::string_view kSelectedBase = "Selected base";

// Without a newline, find gives npos and substr takes the whole text, so one-line output with or
// without an ending works: "abc\r\n" and "abc" both give "abc".
std::string trimmed_first_line(std::string_view text) {
  std::string line(text.substr(0, text.find('\n')));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Counts over "base..head", the commits reachable from head but not from base, so the base itself
// is not counted.
Result<std::uint64_t> count_above(const std::filesystem::path& repository, const std::string& base,
                                  const std::string& head) {
  GitOutput counted = VM_TRY(run_git_read(count_commits_run(repository, base + ".." + head)));
  std::string text = trimmed_first_line(counted.stdout_bytes);
  std::uint64_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first non-digit without an error, so "12x" would pass as 12. Requiring
  // the end of the text rejects that, and a number too large for 64 bits comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(
        AppError::git_failed("invalid rebase commit count: invalid digit found in string"));
  }
  return count;
}

// The commits above the base, oldest first, with their subjects, read in one walk; each must
// have exactly one parent.
Result<std::vector<PlannedCommit>> read_plan_commits(const std::filesystem::path& repository,
                                                     const std::string& base,
                                                     const std::string& head) {
  const std::vector<std::string> range = {base + ".." + head};
  GitOutput listed = VM_TRY(run_git_read(commits_with_parents_oldest_first_run(repository, range)));
  std::vector<PlannedCommit> commits;
  for (std::string_view record : log_records(listed.stdout_bytes)) {
    // A record is the id, the parents and the subject, split by two \x1f bytes. Only the first two
    // are looked for, so a further one stays in the subject. When the first is missing, second is
    // npos as well, and one test below covers both cases.
    std::size_t first = record.find('\x1f');
    std::size_t second = first == std::string_view::npos ? first : record.find('\x1f', first + 1);
    if (second == std::string_view::npos) {
      return std::unexpected(AppError::git_failed("unexpected Git history output"));
    }
    std::string_view parents = record.substr(first + 1, second - first - 1);
    // Parent ids are separated by spaces, so a space means two or more parents, and an empty field
    // means a root commit. Both are refused here.
    if (parents.empty() || parents.find(' ') != std::string_view::npos) {
      return std::unexpected(refusal("interactive rebase plans do not support merge commits yet"));
    }
    // The record only views into the git output, so id and subject are copied out. The subject may
    // hold bytes that are not UTF-8 and is converted rather than refused.
    commits.push_back(
        {std::string(record.substr(0, first)), text::to_utf8_lossy(record.substr(second + 1))});
  }
  // A base equal to HEAD passes the ancestor check but gives an empty range, and is turned down
  // here.
  if (commits.empty()) {
    return std::unexpected(refusal("there are no commits to include in the rebase plan"));
  }
  return commits;
}

struct CheckedTodo {
  RepositorySnapshot snapshot;
  InteractiveRebaseTodoPlan plan;
};

// Git would read a leading dash as an option instead of a revision. check_todo calls this before
// it inspects the repository, and check_todo_in calls it again for callers that bring their own
// snapshot.
Result<void> check_base_text(const std::optional<std::string>& base) {
  if (base && base->starts_with('-')) {
    return std::unexpected(refusal("revision must not begin with \"-\": " + *base));
  }
  return {};
}

// The plan against a snapshot the caller inspected (history actions allowed); HEAD is the
// snapshot's.
Result<CheckedTodo> check_todo_in(RepositorySnapshot snapshot,
                                  const std::optional<std::string>& base) {
  VM_TRY(check_base_text(base));
  // The pointer looks into the snapshot, so the snapshot must stay in place while the branch name
  // is still needed; it is moved out only at the return.
  const auto* branch = std::get_if<BranchHead>(&snapshot.head);
  if (branch == nullptr) {
    return std::unexpected(refusal("interactive rebase requires a checked out branch"));
  }
  const std::filesystem::path repository = snapshot.path;
  InteractiveRebaseTodoPlan plan;
  plan.head = VM_TRY(head_commit_of(snapshot));
  plan.base_candidates = VM_TRY(list_rebase_base_candidates(repository, branch->name, plan.head));
  // A given base wins over the candidates and is resolved to a full id. Without one the first
  // candidate is the default, so an empty candidate list is a refusal only in that case.
  if (base) {
    plan.base = VM_TRY(branch_actions::resolve_commit_oid(repository, *base));
  } else if (plan.base_candidates.empty()) {
    return std::unexpected(refusal("no branch point could be found for this interactive rebase"));
  } else {
    plan.base = plan.base_candidates.front().commit;
  }
  GitOutput merge_base = VM_TRY(run_git_read(merge_base_run(repository, plan.head, plan.base)));
  // The merge base of HEAD and the base is the base itself just when the base is an ancestor of
  // HEAD. If the two have diverged at X, git prints X, which differs from the base. The comparison
  // needs plan.base as a full id.
  if (trimmed_first_line(merge_base.stdout_bytes) != plan.base) {
    return std::unexpected(refusal("the selected rebase base is not an ancestor of HEAD"));
  }
  // Keeps the chosen base present in the candidate list. With candidates A and B and a chosen base
  // C, C is appended with its own commit count; choosing A adds nothing.
  if (std::ranges::none_of(plan.base_candidates, [&](const RebaseBaseCandidate& candidate) {
        return candidate.commit == plan.base;
      })) {
    std::uint64_t count = VM_TRY(count_above(repository, plan.base, plan.head));
    plan.base_candidates.push_back({std::string(kSelectedBase), plan.base, count});
  }
  plan.commits = VM_TRY(read_plan_commits(repository, plan.base, plan.head));
  // Dirty paths do not stop the planning; they are reported in the plan, and the execution refuses
  // them.
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  return CheckedTodo{std::move(snapshot), std::move(plan)};
}

// The one inspection of a plan or an execute. Its settled parts are kept, so that the
// inspection after the rebase reads again only what the rebase can have changed.
Result<CheckedTodo> check_todo(const std::filesystem::path& path,
                               const std::optional<std::string>& base) {
  VM_TRY(check_base_text(base));
  return check_todo_in(VM_TRY(ensure_history_actions_allowed(path, InspectionReuse::SettledParts)),
                       base);
}

// Both actions fold a commit into the one before it, so neither can come first among the kept
// items.
bool squashes(InteractiveRebaseTodoAction action) {
  return action == InteractiveRebaseTodoAction::Squash ||
         action == InteractiveRebaseTodoAction::Fixup;
}

}  // namespace

Result<InteractiveRebaseTodoPlan> plan_interactive_rebase_todo_checked(
    const std::filesystem::path& path, const std::optional<std::string>& base) {
  return VM_TRY(check_todo(path, base)).plan;
}

Result<InteractiveRebaseTodoPlan> plan_interactive_rebase_todo_checked(
    const RepositorySnapshot& snapshot, const std::optional<std::string>& base) {
  return VM_TRY(check_todo_in(snapshot, base)).plan;
}

Result<void> check_interactive_rebase_items(const std::vector<PlannedCommit>& commits,
                                            const std::vector<InteractiveRebaseTodoItem>& items) {
  std::set<std::string> planned;
  for (const PlannedCommit& commit : commits) planned.insert(commit.id);
  std::set<std::string> listed;
  for (const InteractiveRebaseTodoItem& item : items) listed.insert(item.commit);
  // The sets alone would accept a repeated commit and the sizes alone a foreign one. For a plan of
  // A, B, C, the items A, B, C, C fail on size and A, A, B fail on the set, while C, A, B pass
  // because order is free.
  if (items.size() != commits.size() || listed != planned) {
    return std::unexpected(
        refusal("the interactive rebase plan no longer matches the branch range"));
  }
  // Git folds a squash into the commit picked before it; a drop picks nothing, so a squash
  // after drops only would leave git stopped with nothing to fold into.
  auto first_kept = std::ranges::find_if(items, [](const InteractiveRebaseTodoItem& item) {
    return item.action != InteractiveRebaseTodoAction::Drop;
  });
  // Leading drops are skipped: drop, squash, pick is refused, while pick, drop, squash passes. A
  // list of drops only has no kept item and passes too.
  if (first_kept != items.end() && squashes(first_kept->action)) {
    return std::unexpected(refusal("the first commit cannot be squashed or fixed up"));
  }
  for (const InteractiveRebaseTodoItem& item : items) {
    // A message of blanks only counts as missing.
    if (item.action == InteractiveRebaseTodoAction::Reword &&
        (!item.message || trim_unicode_space(*item.message).empty())) {
      return std::unexpected(refusal("reworded commits require a commit message"));
    }
  }
  return {};
}

Result<HistoryActionResult> execute_interactive_rebase_todo_work(
    const std::filesystem::path& path, const std::string& base, const std::string& expected_head,
    const std::vector<InteractiveRebaseTodoItem>& items) {
  // Taken before the plan is read and held until the function returns, so the checks and the
  // rebase fall under the same lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  CheckedTodo checked = VM_TRY(check_todo(path, base));
  const InteractiveRebaseTodoPlan& plan = checked.plan;
  // Comes before the other checks, so a moved HEAD is reported as stale rather than as items that
  // do not match the range.
  if (plan.head != expected_head) {
    return std::unexpected(
        AppError::stale("repository history changed; review the interactive rebase plan again"));
  }
  if (!plan.dirty_paths.empty()) {
    return std::unexpected(refusal("interactive rebase requires a clean working tree"));
  }
  VM_TRY(check_interactive_rebase_items(plan.commits, items));
  ScriptedRebase rebase;
  rebase.base = plan.base;
  rebase.expected_head = plan.head;
  for (const InteractiveRebaseTodoItem& item : items) rebase.script.order.push_back(item.commit);
  rebase.script.todo = items;
  rebase.label = "Apply interactive rebase plan";
  return run_scripted_interactive_rebase(checked.snapshot, rebase);
}

}  // namespace vellumark
