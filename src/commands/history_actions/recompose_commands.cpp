/*
 * Registers the commands that rewrite commits of a branch: beginning and finishing a reorder
 * session, planning and executing a reorder, squashing commits and editing a commit message. All
 * are bound straight to work functions by their argument fields. A session is begun with the
 * branch and its expected tip and finished with a safety ref and the expected start tip, so the
 * caller has to keep those two values in between.
 */
#include "commands/history_actions/recompose_commands.h"

#include "history_actions/commit_action_records.h"
#include "history_actions/commit_message_edit.h"
#include "history_actions/commit_reorder.h"
#include "history_actions/rebase_safety_ref.h"
#include "history_actions/rewrite_records.h"
#include "history_actions/squash_commits.h"

namespace vellumark {

std::vector<CommandHandler> recompose_commands() {
  using namespace contract;
  // The source comes before the target in both reorder entries, and the placement qualifies the
  // target. Squash is the one rewrite here without a plan command.
  return {
      command(begin_commit_reorder_session_work, &BeginCommitReorderSessionArguments::path,
              &BeginCommitReorderSessionArguments::branch,
              &BeginCommitReorderSessionArguments::expected_tip),
      command(finish_commit_reorder_session_work, &FinishCommitReorderSessionArguments::path,
              &FinishCommitReorderSessionArguments::safety_ref,
              &FinishCommitReorderSessionArguments::expected_start_tip),
      command(plan_commit_reorder_work, &PlanCommitReorderArguments::path,
              &PlanCommitReorderArguments::source, &PlanCommitReorderArguments::target,
              &PlanCommitReorderArguments::placement),
      command(execute_commit_reorder_work, &ExecuteCommitReorderArguments::path,
              &ExecuteCommitReorderArguments::source, &ExecuteCommitReorderArguments::target,
              &ExecuteCommitReorderArguments::placement,
              &ExecuteCommitReorderArguments::expected_head,
              &ExecuteCommitReorderArguments::expected_base),
      command(squash_commits_work, &SquashCommitsArguments::path, &SquashCommitsArguments::commits,
              &SquashCommitsArguments::expected_head),
      command(plan_commit_message_edit_work, &PlanCommitMessageEditArguments::path,
              &PlanCommitMessageEditArguments::commit),
      command(edit_commit_message_work, &EditCommitMessageArguments::path,
              &EditCommitMessageArguments::commit, &EditCommitMessageArguments::expected_head,
              &EditCommitMessageArguments::title, &EditCommitMessageArguments::description),
  };
}

}  // namespace vellumark
