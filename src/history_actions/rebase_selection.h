#pragma once

// Rebasing a selection of commits: the newest commits of the checked-out branch's first-parent
// chain, ending at its tip, moved onto a target with one "rebase --onto" from the commit below
// them. Any other selection (a gap, the root, merged history, a merge commit, the target among
// them) is refused before anything runs that writes.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/rewrite_records.h"

namespace vellumark {

// At most this many commits move in one selection rebase.
inline constexpr std::size_t kRebaseSelectionLimit = 500;

Result<RebasePlan> plan_rebase_selection_work(const std::filesystem::path& path,
                                              const std::vector<std::string>& commits,
                                              const std::string& target);

Result<HistoryActionResult> execute_rebase_selection_work(const std::filesystem::path& path,
                                                          const std::vector<std::string>& commits,
                                                          const std::string& target,
                                                          const std::string& expected_head,
                                                          const std::string& expected_target,
                                                          const std::string& expected_branch);

}  // namespace vellumark
