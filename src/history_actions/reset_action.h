#pragma once

// Reset of what HEAD stands on to another commit, planned and then executed against the state
// the plan saw. A reset keeps no backup and records nothing in the undo journal: the plan's
// recovery command is the way back.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "records/command_arguments.h"

namespace vellumark {

// The plan computation, shared by the plan command and the execute's recomputation.
Result<ResetPlan> plan_reset_preview(const std::filesystem::path& path, const std::string& target);

// Refuses unless HEAD is still `expected_head` and `target` is the full id the plan showed
// (a name could mean another commit by now), then resets in the mode. A hard reset also
// refuses unless the local changes are still the plan's `worktree_fingerprint` (none when
// `expected_worktree` is absent).
Result<HistoryActionResult> execute_reset_work(
    const std::filesystem::path& path, const std::string& target, const std::string& expected_head,
    contract::ResetMode mode, const std::optional<std::string>& expected_worktree = std::nullopt);

}  // namespace vellumark
