#pragma once

#include <functional>
#include <string_view>

#include "commands/command_context.h"
#include "lib/app_state.h"

namespace vellumark {

// The work of a repository life-cycle command (open, bootstrap, initialise, …), run with the
// recent-repository store locked and framed by "repository_operation" diagnostics records:
// "phase=started", "phase=store_ready" once the store is held, and "phase=finished" with the
// duration and outcome before the reply goes out, whatever way the work ends.
CommandOutcome run_repository_lifecycle(
    std::string_view operation, AppState& state,
    const std::function<CommandOutcome(RepositorySettingsStore&)>& work);

}  // namespace vellumark
