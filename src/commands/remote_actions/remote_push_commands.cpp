/*
 * Registers the more specialised pushes: workflow branches, stacks and tags, together with remote
 * deletions and the reconciling of changed upstream tags. It holds no handlers of its own, because
 * every work function can be bound directly to fields of its arguments. Several commands work in
 * pairs, where a query or plan is read first and its result comes back with the command that acts
 * on it.
 */
#include "commands/remote_actions/remote_commands.h"
#include "remote_actions/remote_push_records.h"
#include "remote_actions/stack_push.h"
#include "remote_actions/tag_pushes.h"
#include "remote_actions/upstream_tag_reconciliation.h"
#include "remote_actions/workflow_branch_push.h"
#include "repository/repository_records.h"

namespace vellumark {

std::vector<CommandHandler> remote_push_commands() {
  using namespace contract;
  // What the caller saw is handed back in different forms: push_workflow_branch_work takes an
  // expected head, the stack push and the push of a commit's tags take an expected value, and
  // reconcile_upstream_tags_work takes a plan. Dropping one of these fields would leave the work
  // unable to tell that the repository changed in between. Fields follow the parameter order of
  // each function.
  return {
      command(plan_workflow_branch_push_work, &PlanWorkflowBranchPushArguments::path,
              &PlanWorkflowBranchPushArguments::branch, &PlanWorkflowBranchPushArguments::remote),
      command(push_workflow_branch_work, &PushWorkflowBranchArguments::path,
              &PushWorkflowBranchArguments::branch, &PushWorkflowBranchArguments::remote,
              &PushWorkflowBranchArguments::expected_head),
      command(compute_stack_push_plan, &PlanStackPushArguments::path,
              &PlanStackPushArguments::branch, &PlanStackPushArguments::remote),
      command(execute_stack_push_work, &ExecuteStackPushArguments::path,
              &ExecuteStackPushArguments::expected),
      command(push_tag_work, &PushTagArguments::path, &PushTagArguments::tag,
              &PushTagArguments::remote),
      command(query_tags_on_commit_work, &QueryTagsOnCommitArguments::path,
              &QueryTagsOnCommitArguments::commit),
      command(push_tags_on_commit_work, &PushTagsOnCommitArguments::path,
              &PushTagsOnCommitArguments::expected, &PushTagsOnCommitArguments::remote),
      // The one mode, "recent", is the work's only behaviour.
      command(push_scoped_tags_work, &PushScopedTagsArguments::path,
              &PushScopedTagsArguments::remote),
      command(delete_remote_tag_work, &DeleteRemoteTagArguments::path,
              &DeleteRemoteTagArguments::tag, &DeleteRemoteTagArguments::remote),
      command(delete_remote_branch_work, &DeleteRemoteBranchArguments::path,
              &DeleteRemoteBranchArguments::branch, &DeleteRemoteBranchArguments::remote),
      command(query_changed_upstream_tags_work, &QueryChangedUpstreamTagsArguments::path,
              &QueryChangedUpstreamTagsArguments::names),
      command(reconcile_upstream_tags_work, &ReconcileUpstreamTagsArguments::path,
              &ReconcileUpstreamTagsArguments::plan),
  };
}

}  // namespace vellumark
