#include "commands/repository/repository_access_commands.h"

#include "commands/command_reply.h"
#include "commands/repository_lifecycle.h"
#include "errors/try.h"
#include "records/json_writer.h"
#include "repository/repository_creation.h"
#include "repository/repository_records.h"
#include "repository/repository_session.h"

namespace vellumark {
namespace {

CommandOutcome open_repository(const CommandContext& context, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  return run_repository_lifecycle("open", *context.state, [&](RepositorySettingsStore& store) {
    return reply_with(open_repository_at(store, path), encode_opened_repository_state);
  });
}

CommandOutcome bootstrap_repository_state(const CommandContext& context,
                                          const records::ArgumentReader&) {
  return run_repository_lifecycle("bootstrap", *context.state, [](RepositorySettingsStore& store) {
    return reply_with(restore_repository_session(store), encode_repository_bootstrap_state);
  });
}

CommandOutcome initialize_repository(const CommandContext& context,
                                     const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  return run_repository_lifecycle(
      "initialize", *context.state, [&](RepositorySettingsStore& store) {
        return reply_with(initialize_repository_at(store, path), encode_opened_repository_state);
      });
}

CommandOutcome clone_repository(const CommandContext&, const records::ArgumentReader& args) {
  std::string url = VM_TRY(args.string("url"));
  std::string parent = VM_TRY(args.string("parent"));
  std::string directory_name = VM_TRY(args.string("directoryName"));
  return reply_with(clone_repository_from_url(url, parent, directory_name),
                    encode_repository_action_result);
}

CommandOutcome cancel_clone_repository(const CommandContext&, const records::ArgumentReader& args) {
  std::string parent = VM_TRY(args.string("parent"));
  std::string directory_name = VM_TRY(args.string("directoryName"));
  return reply_with(cancel_clone_repository_operations(parent, directory_name),
                    [](bool cancelled) -> CommandOutcome { return cancelled ? "true" : "false"; });
}

CommandOutcome save_repository_session(const CommandContext& context,
                                       const records::ArgumentReader& args) {
  std::vector<std::string> paths = VM_TRY(args.path_list("paths"));
  std::optional<std::string> active_path = VM_TRY(args.optional_path("activePath"));
  return run_repository_lifecycle(
      "save_session", *context.state, [&](RepositorySettingsStore& store) {
        return reply_with(store_repository_session(store, paths, active_path),
                          []() -> CommandOutcome { return "null"; });
      });
}

CommandOutcome remove_recent_repository(const CommandContext& context,
                                        const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  return run_repository_lifecycle(
      "remove_recent", *context.state, [&](RepositorySettingsStore& store) {
        return reply_with(forget_recent_repository(store, path), encode_recent_repositories);
      });
}

}  // namespace

std::vector<CommandHandler> repository_access_commands() {
  return {
      {"open_repository", open_repository},
      {"bootstrap_repository_state", bootstrap_repository_state},
      {"initialize_repository", initialize_repository},
      {"clone_repository", clone_repository},
      {"cancel_clone_repository", cancel_clone_repository},
      {"save_repository_session", save_repository_session},
      {"remove_recent_repository", remove_recent_repository},
  };
}

}  // namespace vellumark
