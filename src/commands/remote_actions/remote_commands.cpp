#include "commands/remote_actions/remote_commands.h"

#include "remote_actions/fetch_all_remotes.h"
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

}  // namespace

std::vector<CommandHandler> remote_commands() {
  return {
      command(add_remote),
      command(update_remote),
      command(remove_remote),
      command(fetch_all_remotes),
  };
}

}  // namespace vellumark
