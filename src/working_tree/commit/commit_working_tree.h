#pragma once

#include <string>

#include "errors/app_error.h"
#include "git_command/tracked_git_operation.h"
#include "repository/call_context.h"
#include "working_tree/commit/commit_records.h"

namespace vellumark {

// What to commit in the call's repository.
struct CommitRequest {
  std::string title;
  std::string description;
  bool amend = false;
  bool sign = false;
  bool skip_hooks = false;
};

// Records what the index holds as a new commit (or amends HEAD) with the composed message.
// The commit is a tracked run of the git operation log: it has no deadline, since the user
// started it, and the user can cancel it (a hook that never ends) through its entry. A refusal
// of git's (a hook, nothing staged, signing) is GitFailed with the combined output.
Result<CommitResult> commit_working_tree_work(const CallContext& call, const CommitRequest& request,
                                              const TrackedRunTiming& timing = {});

}  // namespace vellumark
