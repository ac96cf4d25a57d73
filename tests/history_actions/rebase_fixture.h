#pragma once

// The commit-action repository (main checked out; side and other from its first commit) with
// what the rebase tests add: a branch "clash" whose change to a.txt conflicts with main's, the
// plan and execute of each rebase by the values its plan returned, the auto-stash's recovery
// file, and a picture of the replayed commits that leaves out what a replay must change (ids,
// commit dates).

#include <filesystem>
#include <string>
#include <vector>

#include "history_actions/history_action_autostash.h"
#include "history_actions/rebase_execution.h"
#include "history_actions/rebase_plan.h"
#include "history_actions/rebase_selection.h"
#include "history_actions/undo_redo.h"
#include "history_actions_fixture.h"
#include "repository/inspect_repository.h"

namespace vellumark::testing {

class RebaseTest : public HistoryActionsTest {
 public:
  std::string kept_name() const override { return "rebase"; }
  void extend_repository() override { add_clash(); }
  void add_clash() {
    git_ok(repo(), {"switch", "-q", "-c", "clash", "main~2"});
    commit_file("a.txt", "one\nclash\n", "clash");
    git_ok(repo(), {"switch", "-q", "main"});
  }

  std::filesystem::path recovery_file() const {
    return repo() / ".git" / "vellumark" / "squash-stash.json";
  }
  // The fingerprint of the fixture with the git folder's own files of a history action.
  std::string state() {
    return fingerprint() + "\nrecovery " +
           (std::filesystem::exists(recovery_file()) ? "yes" : "no");
  }

  // Tree, author and message of each commit from `range`, oldest first.
  std::string replayed(const std::string& range) {
    return git_ok(repo(), {"log", "--reverse", "--format=%T %an <%ae> %ad %B", range});
  }
  std::string status() {
    return git_ok(repo(), {"status", "--porcelain=v1", "-z", "--untracked-files=all"});
  }
  std::string staged() {
    return git_ok(repo(), {"diff", "--cached", "--no-color", "--no-ext-diff"});
  }

  std::string error_of(const Result<HistoryActionResult>& result) {
    return result ? std::string("no error") : result.error().text();
  }
  std::string undo_message(UndoDirection direction = UndoDirection::Undo) {
    auto result = undo_redo_app_action(repo(), direction);
    return result ? result->message : result.error().text();
  }

  Result<HistoryActionResult> rebase_onto(const std::string& target) {
    auto plan = plan_rebase_work(repo(), target);
    if (!plan) return std::unexpected(plan.error());
    return execute_rebase_work(repo(), target, plan->head, plan->target);
  }
  Result<HistoryActionResult> rebase_branch(const std::string& branch, const std::string& target) {
    auto plan = plan_rebase_branch_work(repo(), branch, target);
    if (!plan) return std::unexpected(plan.error());
    return execute_rebase_branch_work(repo(), branch, target, plan->head, plan->target);
  }
  Result<HistoryActionResult> rebase_selection(const std::vector<std::string>& commits,
                                               const std::string& target) {
    auto plan = plan_rebase_selection_work(repo(), commits, target);
    if (!plan) return std::unexpected(plan.error());
    auto snapshot = inspect_repository_retrying(repo());
    const auto* branch = snapshot ? std::get_if<BranchHead>(&snapshot->head) : nullptr;
    return execute_rebase_selection_work(repo(), commits, target, plan->head, plan->target,
                                         branch ? branch->name : "");
  }
};

}  // namespace vellumark::testing
