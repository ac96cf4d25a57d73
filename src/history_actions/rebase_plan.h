#pragma once

// The plans of rebasing the checked-out branch (or a detached HEAD), and another local branch,
// onto a target: already up to date, a fast-forward, or a replay of the branch's own commits.
// A plan only reads.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/rewrite_records.h"

namespace vellumark {

// The plan from `head` (a full id) onto `target_name` (trimmed, any revision naming a commit).
Result<RebasePlan> compute_rebase_plan(const std::filesystem::path& repository,
                                       const std::string& head, const std::string& target_name);

// HEAD onto the target.
Result<RebasePlan> plan_rebase_work(const std::filesystem::path& path, const std::string& target);

// The local branch onto the target, from the branch's tip.
Result<RebasePlan> plan_rebase_branch_work(const std::filesystem::path& path,
                                           const std::string& branch, const std::string& target);

// The tip of "refs/heads/<branch>"; git's failure for anything else (a tag, a remote branch).
Result<std::string> resolve_local_branch_commit(const std::filesystem::path& repository,
                                                const std::string& branch);

// The text trimmed of Unicode white space, refused before any git runs when it begins with "-",
// so that it can never become an option.
Result<std::string> trimmed_rebase_name(const std::string& text);
// The refusal when nothing was left.
Result<void> require_rebase_name(const std::string& trimmed, const char* empty_refusal);

inline constexpr const char* kNoTargetRefusal = "choose a branch or commit to rebase onto";
inline constexpr const char* kNoBranchRefusal = "choose a branch to rebase";

}  // namespace vellumark
