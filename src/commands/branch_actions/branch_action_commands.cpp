#include "commands/branch_actions/branch_action_commands.h"

#include "branch_actions/actions/branch_creation.h"
#include "branch_actions/actions/branch_deletion.h"
#include "branch_actions/actions/branch_records.h"
#include "branch_actions/actions/branch_upstream.h"
#include "branch_actions/actions/tags.h"

namespace vellumark {
namespace {

using Snapshot = Result<RepositorySnapshot>;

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

Result<BranchUpstreamQuery> query_branch_upstream(
    const CommandContext&, const contract::QueryBranchUpstreamArguments& args) {
  return query_branch_upstream_work(args.path, args.branch, args.expected_target);
}

Snapshot change_branch_upstream(const CommandContext&,
                                const contract::ChangeBranchUpstreamArguments& args) {
  return change_branch_upstream_work(args.path, args.branch, args.upstream, args.expected_target);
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
  };
}

}  // namespace vellumark
