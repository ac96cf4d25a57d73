#pragma once

// A stack of local branches, each built on the one below along the first-parent history and
// resting on a branch already published: planned for review, then force-pushed in one atomic
// push with a lease per branch on the remote-tracking commit the plan saw.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "records/argument_types.h"
#include "remote_actions/remote_action_steps.h"
#include "remote_actions/remote_push_records.h"

namespace vellumark {

// Plans the stack below `branch`; writes nothing.
Result<StackPushPlan> compute_stack_push_plan(const std::filesystem::path& repository,
                                              const std::string& branch, const std::string& remote);

// The one atomic push of the plan: a lease and a refspec of the reviewed head per branch.
GitArguments stack_push_arguments(const StackPushPlan& plan);

// Whether a plan handed back is the one just computed, field by field, version included.
bool stack_push_plan_matches(const contract::StackPushPlan& expected, const StackPushPlan& fresh);

Result<RemoteActionResult> execute_stack_push_work(const std::filesystem::path& repository,
                                                   const contract::StackPushPlan& expected);

}  // namespace vellumark
