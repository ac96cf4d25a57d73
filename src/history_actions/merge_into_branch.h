#pragma once

// The checked-out branch merged into another local branch that no worktree has checked out,
// from objects alone: the merged tree, a commit of it, and a compare-and-swap of the
// destination from the tip the plan saw. No working tree or index is touched.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "records/command_arguments.h"

namespace vellumark {

Result<MergeResult> execute_merge_into_branch_work(
    const std::filesystem::path& path, const std::string& destination, const std::string& source,
    const std::string& expected_head, const std::string& expected_target, contract::MergeMode mode);

}  // namespace vellumark
