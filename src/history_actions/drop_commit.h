#pragma once

// Dropping one commit of the checked-out branch: the commits above it are replayed onto its
// parent by the scripted interactive rebase. Only a linear first-parent line can be dropped
// from, and the execute needs a clean working tree (no auto-stash).

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/rewrite_records.h"

namespace vellumark {

Result<DropCommitPlan> plan_drop_commit_work(const std::filesystem::path& path,
                                             const std::string& commit);

Result<HistoryActionResult> execute_drop_commit_work(const std::filesystem::path& path,
                                                     const std::string& commit,
                                                     const std::string& expected_head,
                                                     const std::string& expected_base);

}  // namespace vellumark
