#pragma once

// Reverting or cherry-picking one commit as the confirmed plan showed it: refused when HEAD or
// the plan moved, when a merge has no chosen parent, when the working tree has local changes,
// or when the commit's place in HEAD's history does not suit the action.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

template <PickAction Action>
Result<HistoryActionResult> execute_pick_work(const std::filesystem::path& path,
                                              const std::string& commit,
                                              const std::string& expected_head,
                                              std::optional<std::uint64_t> mainline);

}  // namespace vellumark
