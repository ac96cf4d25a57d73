#include "commands/command_dispatcher.h"

#include <exception>
#include <optional>

#include <fmt/format.h>

namespace vellumark {
namespace {

// A failure whose kind is known goes to the page with its kind beside the message.
void answer(CommandReply& reply, CommandAnswer answer) {
  CommandOutcome& outcome = answer.outcome;
  if (outcome) {
    reply.resolve(std::move(*outcome));
    return;
  }
  std::optional<std::string> described;
  if (answer.failure_kind) described = command_failure_json(outcome.error(), *answer.failure_kind);
  if (described) {
    reply.reject_with_kind(std::move(outcome.error()), *described);
  } else {
    reply.reject(std::move(outcome.error()));
  }
}

// Reads the arguments by the row's contract, so that bad input gets the same answer it will
// get once the work is built; then says the work is missing.
CommandAnswer answer_unavailable(const CommandRow& row, const records::ArgumentReader& reader) {
  auto valid = row.validate(reader);
  if (!valid) return {std::unexpected(std::move(valid.error())), std::nullopt};
  return {std::unexpected(command_not_available_message(row.name)), std::nullopt};
}

CommandAnswer run_guarded(const CommandHandler& handler, const CommandContext& context,
                          const records::ArgumentReader& reader) {
  auto failed = [&](std::string_view reason) -> CommandAnswer {
    return {std::unexpected(std::string(handler.pool_failure_prefix()) + std::string(reason)),
            std::nullopt};
  };
  try {
    return handler.answer(context, reader);
  } catch (const std::exception& failure) {
    return failed(failure.what());
  } catch (...) {
    return failed("the task failed");
  }
}

}  // namespace

CommandDispatcher::CommandDispatcher(CommandContext context, std::vector<CommandHandler> handlers,
                                     BlockingPool& pool)
    : context_(std::move(context)), pool_(pool) {
  for (CommandHandler& handler : handlers) {
    std::string name(handler.name());
    handlers_.emplace(std::move(name), std::move(handler));
  }
}

bool CommandDispatcher::dispatch(CommandRequest request) {
  const CommandRow* row = find_command(request.name);
  if (row == nullptr) return false;
  auto handler = handlers_.find(row->name);
  std::optional<CommandHandler> found;
  if (handler != handlers_.end()) found = handler->second;

  // The job owns everything it uses, so it never depends on the dispatcher outliving it.
  auto run = [context = context_, row, found = std::move(found)](const CommandRequest& call) {
    records::ArgumentReader reader(call.name, call.payload);
    answer(*call.reply,
           found ? run_guarded(*found, context, reader) : answer_unavailable(*row, reader));
  };
  if (row->mode == CommandMode::Sync) {
    run(request);
  } else {
    pool_.spawn([run = std::move(run), call = std::move(request)] { run(call); });
  }
  return true;
}

std::string command_not_found_message(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

std::string command_not_available_message(std::string_view name) {
  return fmt::format("command {} is not available in this build of Vellumark", name);
}

}  // namespace vellumark
