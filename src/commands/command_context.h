#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/command_reply.h"
#include "lib/app_state.h"
#include "platform/window_shell.h"
#include "records/argument_reader.h"
#include "records/command_arguments.h"
#include "records/typescript_types.h"
#include "repository/call_context.h"

namespace vellumark {

// What the shell supplies to every command besides its JSON arguments.
struct CommandContext {
  platform::AppHandle app;
  std::shared_ptr<AppState> state;
};

// The context of one call on the repository at `repository`: its entry of the application's
// repository caches (none kept without an application state, as in a handler called alone).
inline CallContext call_context_for(const CommandContext& context,
                                    const std::filesystem::path& repository) {
  return CallContext(repository, context.state ? context.state->repository_caches : nullptr);
}

inline constexpr std::string_view kRepositoryTaskFailed = "background repository task failed: ";

class CommandHandler;

// The handler of the command whose arguments are `Arguments`: `work(context, arguments)` gives
// nothing (null), a value, a Result<T> (an AppError reaches the interface as its message), an
// std::expected<T, std::string> (the message as it is) or an Encoded<T>.
template <class Arguments, class Work>
CommandHandler command(Work work, std::string_view pool_failure_prefix = kRepositoryTaskFailed);

// One implemented command. It is made only by command() below, from the command's argument
// struct, so that its arguments are always read by the table's contract before its work runs.
// Whether it runs at once or on the blocking pool is the table's business;
// `pool_failure_prefix` is what a failed pool job answers, before the reason.
class CommandHandler {
 public:
  std::string_view name() const { return name_; }
  std::string_view pool_failure_prefix() const { return pool_failure_prefix_; }
  // Reads the arguments (each failure is already the whole "invalid args" message), does the
  // work and encodes its result; with the kind of the failure when the work failed.
  CommandAnswer answer(const CommandContext& context, const records::ArgumentReader& reader) const {
    return run_(context, reader);
  }
  CommandOutcome run(const CommandContext& context, const records::ArgumentReader& reader) const {
    return answer(context, reader).outcome;
  }
  // The interface's TypeScript type of the reply.
  std::string result_type(records::TypeScriptTypes& types) const { return result_type_(types); }
  // The same command answering `prefix` before the reason when its pool job fails, for the
  // forms of command() below that name fields and so take no prefix.
  CommandHandler answering_pool_failure_with(std::string_view prefix) && {
    pool_failure_prefix_ = prefix;
    return std::move(*this);
  }

 private:
  using Run = std::function<CommandAnswer(const CommandContext&, const records::ArgumentReader&)>;
  using ResultType = std::string (*)(records::TypeScriptTypes&);

  CommandHandler(std::string_view name, Run run, ResultType result_type,
                 std::string_view pool_failure_prefix)
      : name_(name),
        run_(std::move(run)),
        result_type_(result_type),
        pool_failure_prefix_(pool_failure_prefix) {}

  template <class Arguments, class Work>
  friend CommandHandler command(Work work, std::string_view pool_failure_prefix);

  std::string_view name_;
  Run run_;
  ResultType result_type_;
  std::string_view pool_failure_prefix_;
};

template <class Arguments, class Work>
CommandHandler command(Work work, std::string_view pool_failure_prefix) {
  using Contract = contract::CommandContract<Arguments>;
  using Reply = std::invoke_result_t<Work&, const CommandContext&, const Arguments&>;
  return CommandHandler(
      Contract::name,
      [work = std::move(work)](const CommandContext& context,
                               const records::ArgumentReader& reader) mutable -> CommandAnswer {
        auto arguments = Contract::read(reader);
        if (!arguments) return {std::unexpected(std::move(arguments.error())), std::nullopt};
        if constexpr (std::is_void_v<Reply>) {
          work(context, *arguments);
          return {"null", std::nullopt};
        } else {
          return command_answer(work(context, *arguments));
        }
      },
      [](records::TypeScriptTypes& types) { return types.type_of<ReplyValue<Reply>>(); },
      pool_failure_prefix);
}

// The same for a function, whose parameter names the arguments.
template <class Arguments, class Reply>
CommandHandler command(Reply (*work)(const CommandContext&, const Arguments&),
                       std::string_view pool_failure_prefix = kRepositoryTaskFailed) {
  return command<Arguments, Reply (*)(const CommandContext&, const Arguments&)>(
      work, pool_failure_prefix);
}

// The same for a work function of the call on the repository at the arguments' `path` and of
// the arguments.
template <class Arguments, class Reply>
requires requires(const Arguments& arguments) { std::filesystem::path(arguments.path); }
CommandHandler command(Reply (*work)(const CallContext&, const Arguments&)) {
  return command<Arguments>([work](const CommandContext& context, const Arguments& arguments) {
    return work(call_context_for(context, arguments.path), arguments);
  });
}

// The same for a work function of the arguments alone.
template <class Arguments, class Reply>
requires requires { contract::CommandContract<Arguments>::name; }
CommandHandler command(Reply (*work)(const Arguments&)) {
  return command<Arguments>(
      [work](const CommandContext&, const Arguments& arguments) { return work(arguments); });
}

// The same for a work function of nothing; the command is named by its argument struct, as no
// parameter names it, e.g. command<QuerySetupArguments>(load_onboarding_state).
template <class Arguments, class Reply>
requires requires { contract::CommandContract<Arguments>::name; }
CommandHandler command(Reply (*work)(),
                       std::string_view pool_failure_prefix = kRepositoryTaskFailed) {
  return command<Arguments>([work](const CommandContext&, const Arguments&) { return work(); },
                            pool_failure_prefix);
}

// The same for a work function that needs no context: it is called with the named fields of
// the arguments, in the order given, so a command module names the fields instead of writing
// a function that only unpacks them, e.g.
//   command(plan_rebase_work, &PlanRebaseArguments::path, &PlanRebaseArguments::target).
template <class Work, class Arguments, class Field, class... Fields>
requires std::is_invocable_v<Work&, const Field&, const Fields&...> CommandHandler
command(Work work, Field Arguments::*field, Fields Arguments::*... fields) {
  return command<Arguments>(
      [work, field, fields...](const CommandContext&, const Arguments& arguments) {
        return work(arguments.*field, arguments.*fields...);
      });
}

}  // namespace vellumark
