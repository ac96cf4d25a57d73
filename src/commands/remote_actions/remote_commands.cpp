#include "commands/remote_actions/remote_commands.h"

#include "remote_actions/branch_pull.h"
#include "remote_actions/fetch_all_remotes.h"
#include "remote_actions/pull.h"
#include "remote_actions/push.h"
#include "remote_actions/remote_action_records.h"
#include "remote_actions/remote_definitions.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

Result<RemoteActionResult> fetch_all_remotes(const CommandContext&,
                                             const contract::FetchAllRemotesArguments& args) {
  FetchRequest request;
  request.automatic = args.automatic.value_or(false);
  request.prune = args.prune.value_or(true);
  // The two enums list the same modes in the same order.
  request.tags = static_cast<FetchTagMode>(args.tags.value_or(contract::FetchTagMode::Normal));
  return fetch_all_remotes_work(args.path, request);
}

Result<RemoteActionResult> add_remote(const CommandContext&,
                                      const contract::AddRemoteArguments& args) {
  return add_remote_work(args.path, args.name, args.fetch_url, args.push_url);
}

Result<RemoteActionResult> update_remote(const CommandContext&,
                                         const contract::UpdateRemoteArguments& args) {
  return update_remote_work(args.path, args.current_name, args.name, args.fetch_url, args.push_url);
}

Result<RemoteActionResult> remove_remote(const CommandContext&,
                                         const contract::RemoveRemoteArguments& args) {
  return remove_remote_work(args.path, args.name);
}

Result<PullPlan> plan_pull(const CommandContext&, const contract::PlanPullArguments& args) {
  return compute_pull_plan(args.path);
}

Result<RemoteActionResult> execute_pull(const CommandContext&,
                                        const contract::ExecutePullArguments& args) {
  return execute_pull_work(
      args.path, {args.expected_head, args.expected_upstream, args.expected_upstream_target});
}

Result<RemoteActionResult> pull_branch(const CommandContext&,
                                       const contract::PullBranchArguments& args) {
  return pull_branch_work(args.path, args.branch, args.remote);
}

Result<RemoteActionResult> pull_local_branch(const CommandContext&,
                                             const contract::PullLocalBranchArguments& args) {
  return pull_local_branch_work(args.path, args.branch, args.expected_upstream);
}

Result<PushPlan> plan_push(const CommandContext&, const contract::PlanPushArguments& args) {
  return compute_push_plan(args.path);
}

Result<RemoteActionResult> execute_push(const CommandContext&,
                                        const contract::ExecutePushArguments& args) {
  // The two enums list the same modes in the same order.
  return execute_push_work(
      args.path, {args.expected_head, args.expected_upstream, args.expected_upstream_target},
      static_cast<PushMode>(args.mode));
}

Result<RemoteActionResult> push_branch(const CommandContext&,
                                       const contract::PushBranchArguments& args) {
  return push_branch_work(args.path, args.branch, args.remote);
}

Result<RemoteActionResult> force_push_branch_with_lease(
    const CommandContext&, const contract::ForcePushBranchWithLeaseArguments& args) {
  return force_push_branch_with_lease_work(args.path, args.branch, args.remote);
}

}  // namespace

std::vector<CommandHandler> remote_commands() {
  return {
      command(add_remote),        command(update_remote),     command(remove_remote),
      command(fetch_all_remotes), command(plan_pull),         command(execute_pull),
      command(pull_branch),       command(pull_local_branch), command(plan_push),
      command(execute_push),      command(push_branch),       command(force_push_branch_with_lease),
  };
}

}  // namespace vellumark
