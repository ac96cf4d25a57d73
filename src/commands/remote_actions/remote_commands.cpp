#include "commands/remote_actions/remote_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "records/json_writer.h"
#include "remote_actions/fetch_all_remotes.h"
#include "remote_actions/remote_definitions.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

CommandOutcome encode_remote_action_result(const Result<RemoteActionResult>& result) {
  return reply_with(result, encode_repository_action_result);
}

CommandOutcome fetch_all_remotes(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::optional<bool> automatic = VM_TRY(args.optional_boolean("automatic"));
  std::optional<bool> prune = VM_TRY(args.optional_boolean("prune"));
  std::optional<std::size_t> tags = VM_TRY(args.optional_enumeration(
      "tags", records::argument_enum(records::ArgumentEnum::FetchTagMode)));
  FetchRequest request;
  request.automatic = automatic.value_or(false);
  request.prune = prune.value_or(true);
  request.tags = static_cast<FetchTagMode>(tags.value_or(0));
  return encode_remote_action_result(fetch_all_remotes_work(path, request));
}

CommandOutcome add_remote(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string name = VM_TRY(args.string("name"));
  std::string fetch_url = VM_TRY(args.string("fetchUrl"));
  std::optional<std::string> push_url = VM_TRY(args.optional_string("pushUrl"));
  return encode_remote_action_result(add_remote_work(path, name, fetch_url, push_url));
}

CommandOutcome update_remote(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string current_name = VM_TRY(args.string("currentName"));
  std::string name = VM_TRY(args.string("name"));
  std::string fetch_url = VM_TRY(args.string("fetchUrl"));
  std::optional<std::string> push_url = VM_TRY(args.optional_string("pushUrl"));
  return encode_remote_action_result(
      update_remote_work(path, current_name, name, fetch_url, push_url));
}

CommandOutcome remove_remote(const CommandContext&, const records::ArgumentReader& args) {
  std::string path = VM_TRY(args.string("path"));
  std::string name = VM_TRY(args.string("name"));
  return encode_remote_action_result(remove_remote_work(path, name));
}

}  // namespace

std::vector<CommandHandler> remote_commands() {
  return {
      {"add_remote", add_remote},
      {"update_remote", update_remote},
      {"remove_remote", remove_remote},
      {"fetch_all_remotes", fetch_all_remotes},
  };
}

}  // namespace vellumark
