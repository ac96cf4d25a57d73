#pragma once

// A branch pushed before a workflow runs on it: the plan asks the remote itself (not the
// remote-tracking ref) where its branch stands, and the push sends exactly the commit the user
// reviewed, refusing when the local branch has moved since.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "remote_actions/remote_action_steps.h"
#include "remote_actions/remote_push_records.h"

namespace vellumark {

// The commit of "refs/heads/{branch}" in ls-remote's answer; none for an empty answer. An
// answer of other than one line of a full id and exactly that ref is refused.
Result<std::optional<std::string>> parse_remote_branch_answer(std::string_view answer,
                                                              const std::string& branch);

// None when the local branch does not exist.
Result<std::optional<WorkflowBranchPushPlan>> plan_workflow_branch_push_work(
    const std::filesystem::path& repository, const std::string& branch, const std::string& remote);

Result<RemoteActionResult> push_workflow_branch_work(const std::filesystem::path& repository,
                                                     const std::string& branch,
                                                     const std::string& remote,
                                                     const std::string& expected_head);

}  // namespace vellumark
