#pragma once

// Pushing branches: the current branch planned and executed against the state the plan saw,
// normally or with a lease on the remote-tracking commit the plan saw, and a named branch
// pushed plainly or forced with a lease. Every push appends the entry that cannot be undone.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "remote_actions/remote_action_records.h"
#include "remote_actions/remote_action_steps.h"

namespace vellumark {

enum class PushMode { Normal, ForceWithLease };

Result<PushPlan> compute_push_plan(const std::filesystem::path& repository);

struct ExpectedPush {
  std::string head;
  std::optional<std::string> upstream;
  std::optional<std::string> upstream_target;
};

// The arguments of the plan's push: the lease names the remote branch and the commit the plan
// saw; the refspec pushes HEAD.
GitArguments push_plan_arguments(const PushPlan& plan, PushMode mode);

Result<RemoteActionResult> execute_push_work(const std::filesystem::path& repository,
                                             const ExpectedPush& expected, PushMode mode);
// "refs/heads/{branch}" to the same ref on the remote; never forced, no upstream set.
Result<RemoteActionResult> push_branch_work(const std::filesystem::path& repository,
                                            const std::string& branch, const std::string& remote);
// The same, forced with a lease on the branch's remote-tracking commit.
Result<RemoteActionResult> force_push_branch_with_lease_work(
    const std::filesystem::path& repository, const std::string& branch, const std::string& remote);

}  // namespace vellumark
