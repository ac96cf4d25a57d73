#pragma once

// Pulling the current branch, only ever by fast-forward: a plan of what the pull would do, and
// its execution against the state the plan saw, with local changes stashed around it.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "remote_actions/remote_action_records.h"
#include "remote_actions/remote_action_steps.h"

namespace vellumark {

// Compares with the remote-tracking branch as the last fetch left it; never fetches.
Result<PullPlan> compute_pull_plan(const std::filesystem::path& repository);

struct ExpectedPull {
  std::string head;
  std::string upstream;
  std::optional<std::string> upstream_target;
};

// Refuses unless the plan is unchanged and the branch is only behind; then stashes, pulls with
// "--ff-only", brings the changes back, and appends the entry that cannot be undone.
Result<RemoteActionResult> execute_pull_work(const std::filesystem::path& repository,
                                             const ExpectedPull& expected);

}  // namespace vellumark
