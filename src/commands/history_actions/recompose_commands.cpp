#include "commands/history_actions/recompose_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/commit_message_edit.h"
#include "history_actions/commit_reorder.h"
#include "history_actions/rebase_safety_ref.h"
#include "history_actions/rewrite_records.h"
#include "history_actions/squash_commits.h"

namespace vellumark {
namespace {

Result<CommitReorderSession> begin_commit_reorder_session(
    const CommandContext&, const contract::BeginCommitReorderSessionArguments& args) {
  return begin_commit_reorder_session_work(args.path, args.branch, args.expected_tip);
}

Result<void> finish_commit_reorder_session(
    const CommandContext&, const contract::FinishCommitReorderSessionArguments& args) {
  return finish_commit_reorder_session_work(args.path, args.safety_ref, args.expected_start_tip);
}

Result<CommitReorderPlan> plan_commit_reorder(const CommandContext&,
                                              const contract::PlanCommitReorderArguments& args) {
  return plan_commit_reorder_work(args.path, args.source, args.target, args.placement);
}

Result<HistoryActionResult> execute_commit_reorder(
    const CommandContext&, const contract::ExecuteCommitReorderArguments& args) {
  return execute_commit_reorder_work(args.path, args.source, args.target, args.placement,
                                     args.expected_head, args.expected_base);
}

Result<HistoryActionResult> squash_commits(const CommandContext&,
                                           const contract::SquashCommitsArguments& args) {
  return squash_commits_work(args.path, args.commits, args.expected_head);
}

Result<CommitMessageEditPlan> plan_commit_message_edit(
    const CommandContext&, const contract::PlanCommitMessageEditArguments& args) {
  return plan_commit_message_edit_work(args.path, args.commit);
}

Result<CommitMessageEditResult> edit_commit_message(
    const CommandContext&, const contract::EditCommitMessageArguments& args) {
  return edit_commit_message_work(args.path, args.commit, args.expected_head, args.title,
                                  args.description);
}

}  // namespace

std::vector<CommandHandler> recompose_commands() {
  return {
      command(begin_commit_reorder_session),
      command(finish_commit_reorder_session),
      command(plan_commit_reorder),
      command(execute_commit_reorder),
      command(squash_commits),
      command(plan_commit_message_edit),
      command(edit_commit_message),
  };
}

}  // namespace vellumark
