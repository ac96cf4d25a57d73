#pragma once

// Cherry-picking a selection of ordinary commits onto HEAD in one run of git, oldest first,
// planned and then executed against the HEAD the plan saw.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

inline constexpr std::size_t kMostSelectedCommits = 500;

Result<CherryPickSelectionPlan> plan_cherry_pick_selection_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits);

// Refuses unless HEAD is still `expected_head` and every entry is the full id the plan showed.
Result<HistoryActionResult> execute_cherry_pick_selection_work(
    const std::filesystem::path& path, const std::vector<std::string>& commits,
    const std::string& expected_head);

}  // namespace vellumark
