/*
 * Registers the commands that edit remotes, fetch, pull and push. Most entries bind a work
 * function straight to fields of its arguments; fetch_all_remotes, execute_pull and execute_push
 * need small adapters that fill in defaults or convert types. For pulls and pushes the plan
 * commands come first in use, and the execute commands take back the head and upstream the caller
 * expects.
 */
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

Result<RemoteActionResult> fetch_all_remotes(const CallContext& call,
                                             const contract::FetchAllRemotesArguments& args) {
  // Omitted options get their defaults here: a request that sets none of the three is not
  // automatic, prunes, and uses the Normal tag mode. Pruning therefore has to be turned off
  // explicitly.
  FetchRequest request;
  request.automatic = args.automatic.value_or(false);
  request.prune = args.prune.value_or(true);
  // The two enums list the same modes in the same order.
  request.tags = static_cast<FetchTagMode>(args.tags.value_or(contract::FetchTagMode::Normal));
  return fetch_all_remotes_work(call, request);
}

Result<RemoteActionResult> execute_pull(const CommandContext&,
                                        const contract::ExecutePullArguments& args) {
  // The braces fill the expected state by position: head, upstream, then upstream target.
  // Reordering them would compare the repository with the wrong values.
  return execute_pull_work(
      args.path, {args.expected_head, args.expected_upstream, args.expected_upstream_target});
}

// The mode is cast by its numeric value, so adding or moving a mode in just one of the enums would
// silently select a different kind of push.
Result<RemoteActionResult> execute_push(const CommandContext&,
                                        const contract::ExecutePushArguments& args) {
  // The two enums list the same modes in the same order.
  return execute_push_work(
      args.path, {args.expected_head, args.expected_upstream, args.expected_upstream_target},
      static_cast<PushMode>(args.mode));
}

}  // namespace

std::vector<CommandHandler> remote_commands() {
  using namespace contract;
  // Member pointers are listed in the order of the work function's parameters. Swapping two fields
  // of the same type, such as name and fetch_url, could still compile and would send each value to
  // the wrong parameter.
  return {
      command(add_remote_work, &AddRemoteArguments::path, &AddRemoteArguments::name,
              &AddRemoteArguments::fetch_url, &AddRemoteArguments::push_url),
      command(update_remote_work, &UpdateRemoteArguments::path,
              &UpdateRemoteArguments::current_name, &UpdateRemoteArguments::name,
              &UpdateRemoteArguments::fetch_url, &UpdateRemoteArguments::push_url),
      command(remove_remote_work, &RemoveRemoteArguments::path, &RemoveRemoteArguments::name),
      command(fetch_all_remotes),
      command(compute_pull_plan, &PlanPullArguments::path),
      command(execute_pull),
      command(pull_branch_work, &PullBranchArguments::path, &PullBranchArguments::branch,
              &PullBranchArguments::remote),
      command(pull_local_branch_work, &PullLocalBranchArguments::path,
              &PullLocalBranchArguments::branch, &PullLocalBranchArguments::expected_upstream),
      command(compute_push_plan, &PlanPushArguments::path),
      command(execute_push),
      command(push_branch_work, &PushBranchArguments::path, &PushBranchArguments::branch,
              &PushBranchArguments::remote),
      command(force_push_branch_with_lease_work, &ForcePushBranchWithLeaseArguments::path,
              &ForcePushBranchWithLeaseArguments::branch,
              &ForcePushBranchWithLeaseArguments::remote),
  };
}

}  // namespace vellumark
