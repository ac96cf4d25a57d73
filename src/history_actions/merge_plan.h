#pragma once

// The merge plans: what merging a revision into HEAD, or the checked-out branch into another
// local branch, would do, classified as already up to date, fast-forward, merge commit or
// conflict. A plan moves nothing; its "merge-tree" runs only add objects and are logged.

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/previews.h"

namespace vellumark {

// The merge of `target` (any revision git resolves) into HEAD.
Result<MergePlan> plan_merge_work(const std::filesystem::path& path, const std::string& target);

// The merge of the checked-out `source` into the local branch `destination`, which no worktree
// has checked out; the working tree is never looked at.
Result<MergePlan> plan_merge_into_branch_work(const std::filesystem::path& path,
                                              const std::string& destination,
                                              const std::string& source);

// The merge base of two commits; `unrelated` when they share no commit (git says nothing).
Result<std::string> read_merge_base(const std::filesystem::path& repository,
                                    const std::string& ours, const std::string& theirs,
                                    std::string_view unrelated);

// The tree of `first` and `second` merged, written to the object store; the run is logged.
// Conflicts are a failure carrying git's output.
Result<std::string> write_merge_tree(const std::filesystem::path& repository,
                                     const std::string& first, const std::string& second);

// The commits `to` brings that `from` lacks, oldest first, capped at the newest
// kPlanCommitLimit, with the count of all.
Result<CommitListPreview> list_merge_commits(const std::filesystem::path& repository,
                                             const std::string& from, const std::string& to);

}  // namespace vellumark
