#pragma once

// Folding selected commits of the checked-out branch into the commit before each ("fixup"), or
// stopping the history at one commit so that the user can change it ("edit"): the commits
// from the first replayed one up to HEAD are replayed in their order by the scripted
// interactive rebase, the selected ones with the action. A clean working tree only.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/interactive_rebase_records.h"

namespace vellumark {

Result<InteractiveRebaseActionPlan> plan_interactive_rebase_action_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits,
    contract::InteractiveRebaseAction action);

Result<HistoryActionResult> execute_interactive_rebase_action_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits,
    contract::InteractiveRebaseAction action, const std::string& expected_head,
    const std::string& expected_base);

}  // namespace vellumark
