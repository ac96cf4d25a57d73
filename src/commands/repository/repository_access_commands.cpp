/*
 * Opens, creates, clones and forgets repositories, and saves or restores the session. The handlers
 * here run through lifecycle_reply, which locks the settings store, passes it to the lambda and
 * encodes the result before the lock is released. The store is shared by these commands, so they
 * take turns on it.
 */
#include "commands/repository/repository_access_commands.h"

#include "commands/repository_lifecycle.h"
#include "repository/repository_creation.h"
#include "repository/repository_records.h"
#include "repository/repository_session.h"

namespace vellumark {
namespace {

Encoded<OpenedRepositoryState> open_repository(const CommandContext& context,
                                               const contract::OpenRepositoryArguments& args) {
  // The lambda has to work on the store it is given and must not take repository_settings_lock
  // again, since that lock is already held around it. The quoted name only labels the diagnostics
  // records.
  return lifecycle_reply("open", *context.state, [&](RepositorySettingsStore& store) {
    return open_repository_at(store, args.path);
  });
}

Encoded<RepositoryBootstrapState> bootstrap_repository_state(
    const CommandContext& context, const contract::BootstrapRepositoryStateArguments&) {
  // The request carries no fields that are used; the session is restored from the store alone.
  return lifecycle_reply("bootstrap", *context.state, [](RepositorySettingsStore& store) {
    return restore_repository_session(store);
  });
}

Encoded<OpenedRepositoryState> initialize_repository(
    const CommandContext& context, const contract::InitializeRepositoryArguments& args) {
  return lifecycle_reply("initialize", *context.state, [&](RepositorySettingsStore& store) {
    return initialize_repository_at(store, args.path);
  });
}

Encoded<void> save_repository_session(const CommandContext& context,
                                      const contract::SaveRepositorySessionArguments& args) {
  return lifecycle_reply("save_session", *context.state, [&](RepositorySettingsStore& store) {
    return store_repository_session(store, args.paths, args.active_path);
  });
}

Encoded<std::vector<RecentRepository>> remove_recent_repository(
    const CommandContext& context, const contract::RemoveRecentRepositoryArguments& args) {
  // The remaining recent repositories come back as the reply, so the caller needs no second query.
  return lifecycle_reply("remove_recent", *context.state, [&](RepositorySettingsStore& store) {
    return forget_recent_repository(store, args.path);
  });
}

}  // namespace

std::vector<CommandHandler> repository_access_commands() {
  using namespace contract;
  // Cloning and its cancellation are bound directly, without lifecycle_reply, so a long clone does
  // not hold the settings lock through this table and a cancel need not wait for it. A cancel
  // names its clone by parent and directory_name.
  return {
      command(open_repository),
      command(bootstrap_repository_state),
      command(initialize_repository),
      command(clone_repository_from_url, &CloneRepositoryArguments::url,
              &CloneRepositoryArguments::parent, &CloneRepositoryArguments::directory_name),
      command(cancel_clone_repository_operations, &CancelCloneRepositoryArguments::parent,
              &CancelCloneRepositoryArguments::directory_name),
      command(save_repository_session),
      command(remove_recent_repository),
  };
}

}  // namespace vellumark
