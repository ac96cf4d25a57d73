#pragma once

// The two merges that rewrite what is merged: the source branch replayed onto HEAD and HEAD
// moved forward to it, or the target's changes as one new commit on HEAD.

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/merge_execution.h"

namespace vellumark {

Result<MergeResult> execute_squash_merge(const MergeContext& merge);

// The source must be a local branch at the plan's target whose name passes the branch-name
// check; it is the only name of the merges git ever sees, always after "--end-of-options".
// A rebase that git stops (at conflicts) is answered in its "rebase" state, with nothing
// recorded.
Result<MergeResult> execute_rebase_and_merge(const MergeContext& merge);

}  // namespace vellumark
