#include "commands/branch_actions/branch_action_commands.h"

#include "branch_actions/actions/branch_checkout.h"
#include "branch_actions/actions/branch_creation.h"
#include "branch_actions/actions/branch_deletion.h"
#include "branch_actions/actions/branch_records.h"
#include "branch_actions/actions/branch_upstream.h"
#include "branch_actions/actions/branch_worktree_deletion.h"
#include "branch_actions/actions/tag_shorthand.h"
#include "branch_actions/actions/tags.h"
#include "branch_actions/actions/upstream_reset.h"

namespace vellumark {
namespace {

using Snapshot = Result<RepositorySnapshot>;

Result<BranchCheckoutPlan> plan_branch_checkout(const CommandContext&,
                                                const contract::PlanBranchCheckoutArguments& args) {
  return plan_branch_checkout_work(args.path, args.branch, args.remote);
}

Result<BranchCheckoutResult> execute_branch_checkout(
    const CommandContext&, const contract::ExecuteBranchCheckoutArguments& args) {
  return execute_branch_checkout_work(args.path, args.branch, args.remote,
                                      static_cast<BranchCheckoutMode>(args.mode),
                                      {args.expected_local_target, args.expected_remote_target});
}

Result<BranchCheckoutResult> execute_commit_checkout(
    const CommandContext&, const contract::ExecuteCommitCheckoutArguments& args) {
  return execute_commit_checkout_work(args.path, args.commit);
}

Result<BranchCheckoutResult> create_branch(const CommandContext&,
                                           const contract::CreateBranchArguments& args) {
  return create_branch_work(args.path, args.branch, args.start_point);
}

Snapshot reset_existing_branch(const CommandContext&,
                               const contract::ResetExistingBranchArguments& args) {
  return reset_existing_branch_work(args.path, args.branch, args.start_point);
}

Snapshot rename_branch(const CommandContext&, const contract::RenameBranchArguments& args) {
  return rename_branch_work(args.path, args.branch, args.new_branch, args.expected_target);
}

Result<BranchDeletionPlan> plan_branch_deletion(const CommandContext&,
                                                const contract::PlanBranchDeletionArguments& args) {
  return plan_branch_deletion_work(args.path, args.branch);
}

Snapshot delete_branch(const CommandContext&, const contract::DeleteBranchArguments& args) {
  return delete_branch_work(args.path, args.branch, args.expected_target, args.force);
}

Snapshot delete_branch_and_worktree(const CommandContext&,
                                    const contract::DeleteBranchAndWorktreeArguments& args) {
  return delete_branch_and_worktree_work(args.path, args.branch, args.expected_target,
                                         args.expected_worktree, args.force);
}

Result<BranchUpstreamQuery> query_branch_upstream(
    const CommandContext&, const contract::QueryBranchUpstreamArguments& args) {
  return query_branch_upstream_work(args.path, args.branch, args.expected_target);
}

Snapshot change_branch_upstream(const CommandContext&,
                                const contract::ChangeBranchUpstreamArguments& args) {
  return change_branch_upstream_work(args.path, args.branch, args.upstream, args.expected_target);
}

Result<BranchUpstreamResetPlanRecord> plan_branch_upstream_reset(
    const CommandContext&, const contract::PlanBranchUpstreamResetArguments& args) {
  return plan_branch_upstream_reset_work(args.path, args.branch, args.upstream);
}

Result<BranchCheckoutResult> execute_branch_upstream_reset(
    const CommandContext&, const contract::ExecuteBranchUpstreamResetArguments& args) {
  const contract::BranchUpstreamResetPlan& plan = args.plan;
  return execute_branch_upstream_reset_work(
      args.path, {plan.contract_version,
                  {plan.branch, plan.upstream, plan.head, plan.target, plan.current,
                   plan.local_ahead, plan.remote_ahead}});
}

Result<TagShorthandResolution> resolve_tag_shorthand(
    const CommandContext&, const contract::ResolveTagShorthandArguments& args) {
  return resolve_tag_shorthand_work(args.path, args.input, args.target);
}

Snapshot create_tag(const CommandContext&, const contract::CreateTagArguments& args) {
  return create_tag_work(args.path, args.tag, args.target);
}

Snapshot rename_tag(const CommandContext&, const contract::RenameTagArguments& args) {
  return rename_tag_work(args.path, args.tag, args.new_tag, args.expected_target);
}

Snapshot delete_tag(const CommandContext&, const contract::DeleteTagArguments& args) {
  return delete_tag_work(args.path, args.tag);
}

}  // namespace

std::vector<CommandHandler> branch_action_commands() {
  return {
      command(plan_branch_checkout),
      command(execute_branch_checkout),
      command(execute_commit_checkout),
      command(create_branch),
      command(reset_existing_branch),
      command(rename_branch),
      command(plan_branch_deletion),
      command(delete_branch),
      command(query_branch_upstream),
      command(change_branch_upstream),
      command(create_tag),
      command(rename_tag),
      command(delete_tag),
      command(resolve_tag_shorthand),
      command(delete_branch_and_worktree),
      command(plan_branch_upstream_reset),
      command(execute_branch_upstream_reset),
  };
}

}  // namespace vellumark
