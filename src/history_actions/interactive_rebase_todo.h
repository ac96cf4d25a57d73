#pragma once

// The interactive rebase plan of the checked-out branch: the bases it can start from, the
// commits above the chosen one, and the run of the user's edited items (each commit once, in
// the new order, each picked, reworded, edited, squashed, fixed up or dropped) by the scripted
// interactive rebase. A clean working tree only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/interactive_rebase_records.h"
#include "records/argument_types.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// Also the plan the execute checks against.
Result<InteractiveRebaseTodoPlan> plan_interactive_rebase_todo_checked(
    const std::filesystem::path& path, const std::optional<std::string>& base);
// The same in a repository the caller has inspected already (the squash below HEAD): HEAD as
// that snapshot read it.
Result<InteractiveRebaseTodoPlan> plan_interactive_rebase_todo_checked(
    const RepositorySnapshot& snapshot, const std::optional<std::string>& base);

Result<HistoryActionResult> execute_interactive_rebase_todo_work(
    const std::filesystem::path& path, const std::string& base, const std::string& expected_head,
    const std::vector<contract::InteractiveRebaseTodoItem>& items);

// The checks of the items against the plan's commits, in their order; the first refusal.
Result<void> check_interactive_rebase_items(
    const std::vector<PlannedCommit>& commits,
    const std::vector<contract::InteractiveRebaseTodoItem>& items);

}  // namespace vellumark
