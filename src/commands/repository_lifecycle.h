#pragma once

#include <functional>
#include <string_view>

#include "commands/command_reply.h"
#include "lib/app_state.h"

namespace vellumark {

// The work of a repository life-cycle command (open, bootstrap, initialise, …), run with the
// recent-repository store locked and framed by "repository_operation" diagnostics records:
// "phase=started", "phase=store_ready" once the store is held, and "phase=finished" with the
// duration and outcome before the reply goes out, whatever way the work ends.
CommandAnswer run_repository_lifecycle(
    std::string_view operation, AppState& state,
    const std::function<CommandAnswer(RepositorySettingsStore&)>& work);
inline CommandOutcome run_repository_lifecycle(
    std::string_view operation, AppState& state,
    const std::function<CommandOutcome(RepositorySettingsStore&)>& work) {
  return run_repository_lifecycle(operation, state,
                                  [&](RepositorySettingsStore& store) {
                                    return CommandAnswer{work(store), std::nullopt};
                                  })
      .outcome;
}

// The same for work that gives a command's reply (a Result<T>, …): it is encoded inside the
// frame, so that a result that cannot be written ends as "outcome=error" too.
template <class Work>
auto lifecycle_reply(std::string_view operation, AppState& state, Work work)
    -> Encoded<ReplyValue<std::invoke_result_t<Work&, RepositorySettingsStore&>>> {
  return {run_repository_lifecycle(operation, state, [&](RepositorySettingsStore& store) {
    return command_answer(work(store));
  })};
}

}  // namespace vellumark
