#pragma once

// The commit-action repository with the branches a merge needs: "ahead" one commit ahead of
// main, "clash" changing main's a.txt another way, and "side" (new files only) diverged.

#include <string>

#include "history_actions/commit_action_records.h"
#include "history_actions/merge_plan.h"
#include "history_actions/undo_redo.h"
#include "history_actions_fixture.h"

namespace vellumark::testing {

class MergeActionsTest : public HistoryActionsTest {
 public:
  std::string kept_name() const override { return "merge"; }
  void extend_repository() override { add_merge_branches(); }

  void add_merge_branches() {
    branch_with_commit("ahead", "main", "c.txt", "see\n", "ahead one");
    branch_with_commit("clash", "main~2", "a.txt", "one\nclash\n", "clash one");
  }

  void branch_with_commit(const std::string& name, const std::string& from, const std::string& path,
                          const std::string& content, const std::string& message) {
    git_ok(repo(), {"switch", "-q", "-c", name, from});
    commit_file(path, content, message);
    git_ok(repo(), {"switch", "-q", "main"});
  }

  MergePlan merge_plan(const std::string& target) {
    auto plan = plan_merge_work(repo(), target);
    EXPECT_TRUE(plan) << plan.error().text();
    return plan ? *plan : MergePlan{};
  }

  // The fingerprint without the log's length: the plans a refused merge recomputes log their
  // merge-tree runs.
  std::string state_print() {
    std::string print = fingerprint();
    std::size_t log = print.find("\nlog ");
    std::size_t end = print.find('\n', log + 1);
    return print.erase(log, end - log);
  }

  std::string key() { return normalize_repository_key(repo()); }
  std::size_t undo_count() { return UndoJournal::process().undo_count(key()); }
  // The message of an undo or redo, or its error's text.
  std::string step(UndoDirection direction) {
    auto result = undo_redo_app_action(repo(), direction);
    return result ? result->message : result.error().text();
  }
  std::string tree_state() {
    return git_ok(repo(), {"status", "--porcelain", "--untracked-files=all"}) + "|" +
           read_file(repo() / ".git" / "index");
  }
  GitOperationLogEntry last_log_entry() {
    flush_git_operation_log();
    auto entries = read_git_operation_log(canonical_repo());
    EXPECT_FALSE(entries.empty());
    return entries.empty() ? GitOperationLogEntry{} : entries.back();
  }
};

}  // namespace vellumark::testing
