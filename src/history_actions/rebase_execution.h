#pragma once

// Rebasing the checked-out branch (or a detached HEAD), or another local branch, onto a
// target, against the plan the user confirmed: refused when HEAD, the branch or the target
// moved, then one rebase inside the auto-stash bracket and one undo entry when it finished.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

Result<HistoryActionResult> execute_rebase_work(const std::filesystem::path& path,
                                                const std::string& target,
                                                const std::string& expected_head,
                                                const std::string& expected_target);

// Another branch is rebased where it lies and the user's checkout is switched back once the
// rebase finished, so the checkout, index and working tree are as before and undo moves only
// the branch; a stop leaves that branch checked out mid-rebase, for operation recovery.
Result<HistoryActionResult> execute_rebase_branch_work(const std::filesystem::path& path,
                                                       const std::string& branch,
                                                       const std::string& target,
                                                       const std::string& expected_head,
                                                       const std::string& expected_target);

}  // namespace vellumark
