#include "commands/remote_actions/remote_commands.h"
#include "remote_actions/remote_push_records.h"
#include "remote_actions/stack_push.h"
#include "remote_actions/tag_pushes.h"
#include "remote_actions/upstream_tag_reconciliation.h"
#include "remote_actions/workflow_branch_push.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

Result<std::optional<WorkflowBranchPushPlan>> plan_workflow_branch_push(
    const CommandContext&, const contract::PlanWorkflowBranchPushArguments& args) {
  return plan_workflow_branch_push_work(args.path, args.branch, args.remote);
}

Result<RemoteActionResult> push_workflow_branch(const CommandContext&,
                                                const contract::PushWorkflowBranchArguments& args) {
  return push_workflow_branch_work(args.path, args.branch, args.remote, args.expected_head);
}

Result<StackPushPlan> plan_stack_push(const CommandContext&,
                                      const contract::PlanStackPushArguments& args) {
  return compute_stack_push_plan(args.path, args.branch, args.remote);
}

Result<RemoteActionResult> execute_stack_push(const CommandContext&,
                                              const contract::ExecuteStackPushArguments& args) {
  return execute_stack_push_work(args.path, args.expected);
}

Result<RemoteActionResult> push_tag(const CommandContext&, const contract::PushTagArguments& args) {
  return push_tag_work(args.path, args.tag, args.remote);
}

Result<TagsOnCommitPlan> query_tags_on_commit(const CommandContext&,
                                              const contract::QueryTagsOnCommitArguments& args) {
  return query_tags_on_commit_work(args.path, args.commit);
}

Result<TagsOnCommitPushResult> push_tags_on_commit(
    const CommandContext&, const contract::PushTagsOnCommitArguments& args) {
  return push_tags_on_commit_work(args.path, args.expected, args.remote);
}

// The one mode, "recent", is the work's only behaviour.
Result<RemoteActionResult> push_scoped_tags(const CommandContext&,
                                            const contract::PushScopedTagsArguments& args) {
  return push_scoped_tags_work(args.path, args.remote);
}

Result<RemoteActionResult> delete_remote_tag(const CommandContext&,
                                             const contract::DeleteRemoteTagArguments& args) {
  return delete_remote_tag_work(args.path, args.tag, args.remote);
}

Result<RemoteActionResult> delete_remote_branch(const CommandContext&,
                                                const contract::DeleteRemoteBranchArguments& args) {
  return delete_remote_branch_work(args.path, args.branch, args.remote);
}

Result<ChangedUpstreamTags> query_changed_upstream_tags(
    const CommandContext&, const contract::QueryChangedUpstreamTagsArguments& args) {
  return query_changed_upstream_tags_work(args.path, args.names);
}

Result<RemoteActionResult> reconcile_upstream_tags(
    const CommandContext&, const contract::ReconcileUpstreamTagsArguments& args) {
  return reconcile_upstream_tags_work(args.path, args.plan);
}

}  // namespace

std::vector<CommandHandler> remote_push_commands() {
  return {
      command(plan_workflow_branch_push),
      command(push_workflow_branch),
      command(plan_stack_push),
      command(execute_stack_push),
      command(push_tag),
      command(query_tags_on_commit),
      command(push_tags_on_commit),
      command(push_scoped_tags),
      command(delete_remote_tag),
      command(delete_remote_branch),
      command(query_changed_upstream_tags),
      command(reconcile_upstream_tags),
  };
}

}  // namespace vellumark
