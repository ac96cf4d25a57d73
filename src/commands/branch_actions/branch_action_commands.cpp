/*
 * Registers the commands that change or inspect branches and tags. Most entries bind a work
 * function straight to fields of the request, with no code in between. Two have handlers here,
 * because their work functions take values that must first be assembled from the request: a
 * checkout with its expected targets, and an upstream reset with its whole plan. Both of these
 * come in a planning and an executing form, and the executing one receives what the caller expects
 * to find.
 */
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

Result<BranchCheckoutResult> execute_branch_checkout(
    const CommandContext&, const contract::ExecuteBranchCheckoutArguments& args) {
  // The cast carries the number of the mode across unchanged, so the contract's enum and
  // BranchCheckoutMode must give the same value to the same mode. Adding or reordering a mode in
  // one means doing the same in the other.
  return execute_branch_checkout_work(args.path, args.branch, args.remote,
                                      static_cast<BranchCheckoutMode>(args.mode),
                                      {args.expected_local_target, args.expected_remote_target});
}

Result<BranchCheckoutResult> execute_branch_upstream_reset(
    const CommandContext&, const contract::ExecuteBranchUpstreamResetArguments& args) {
  // The plan comes from the request itself, so this handler keeps no state between planning and
  // executing.
  const contract::BranchUpstreamResetPlan& plan = args.plan;
  // The contract's flat plan is regrouped into a version and a nested group of branch details. The
  // values are matched by position, not by name, so their order must follow the receiving types.
  // Swapping neighbours of the same type, such as the ahead counts, would still compile and change
  // the meaning.
  return execute_branch_upstream_reset_work(
      args.path, {plan.contract_version,
                  {plan.branch, plan.upstream, plan.head, plan.target, plan.current,
                   plan.local_ahead, plan.remote_ahead}});
}

}  // namespace

std::vector<CommandHandler> branch_action_commands() {
  using namespace contract;
  // In the direct entries, the member pointers name the request fields in the order in which they
  // are passed. Several fields of one request, such as a branch and its new name, may share a
  // type, so a swapped pair can go unnoticed by the compiler. An entry without member pointers is
  // a handler that takes the context and the whole argument record.
  return {
      command(plan_branch_checkout_work, &PlanBranchCheckoutArguments::path,
              &PlanBranchCheckoutArguments::branch, &PlanBranchCheckoutArguments::remote),
      command(execute_branch_checkout),
      command(execute_commit_checkout_work, &ExecuteCommitCheckoutArguments::path,
              &ExecuteCommitCheckoutArguments::commit),
      command(create_branch_work, &CreateBranchArguments::path, &CreateBranchArguments::branch,
              &CreateBranchArguments::start_point),
      command(reset_existing_branch_work, &ResetExistingBranchArguments::path,
              &ResetExistingBranchArguments::branch, &ResetExistingBranchArguments::start_point),
      command(rename_branch_work, &RenameBranchArguments::path, &RenameBranchArguments::branch,
              &RenameBranchArguments::new_branch, &RenameBranchArguments::expected_target),
      command(plan_branch_deletion_work, &PlanBranchDeletionArguments::path,
              &PlanBranchDeletionArguments::branch),
      command(delete_branch_work, &DeleteBranchArguments::path, &DeleteBranchArguments::branch,
              &DeleteBranchArguments::expected_target, &DeleteBranchArguments::force),
      command(query_branch_upstream_work, &QueryBranchUpstreamArguments::path,
              &QueryBranchUpstreamArguments::branch,
              &QueryBranchUpstreamArguments::expected_target),
      command(change_branch_upstream_work, &ChangeBranchUpstreamArguments::path,
              &ChangeBranchUpstreamArguments::branch, &ChangeBranchUpstreamArguments::upstream,
              &ChangeBranchUpstreamArguments::expected_target),
      command(create_tag_work, &CreateTagArguments::path, &CreateTagArguments::tag,
              &CreateTagArguments::target),
      command(rename_tag_work, &RenameTagArguments::path, &RenameTagArguments::tag,
              &RenameTagArguments::new_tag, &RenameTagArguments::expected_target),
      command(delete_tag_work, &DeleteTagArguments::path, &DeleteTagArguments::tag),
      command(resolve_tag_shorthand_work, &ResolveTagShorthandArguments::path,
              &ResolveTagShorthandArguments::input, &ResolveTagShorthandArguments::target),
      command(delete_branch_and_worktree_work, &DeleteBranchAndWorktreeArguments::path,
              &DeleteBranchAndWorktreeArguments::branch,
              &DeleteBranchAndWorktreeArguments::expected_target,
              &DeleteBranchAndWorktreeArguments::expected_worktree,
              &DeleteBranchAndWorktreeArguments::force),
      command(plan_branch_upstream_reset_work, &PlanBranchUpstreamResetArguments::path,
              &PlanBranchUpstreamResetArguments::branch,
              &PlanBranchUpstreamResetArguments::upstream),
      command(execute_branch_upstream_reset),
  };
}

}  // namespace vellumark
