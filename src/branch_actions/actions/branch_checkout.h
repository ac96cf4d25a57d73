#pragma once

// Switching what the working tree has checked out: a branch in one of four modes after the
// plan is derived again, or a commit with HEAD detached. Local changes go into an automatic
// stash first; a branch checkout puts them back with their staged state.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "branch_actions/actions/branch_records.h"
#include "errors/app_error.h"

namespace vellumark {

enum class BranchCheckoutMode { Checkout, TrackRemote, FastForward, ResetToRemote };

Result<BranchCheckoutPlan> plan_branch_checkout_work(const std::filesystem::path& path,
                                                     const std::string& branch,
                                                     const std::optional<std::string>& remote);

// The tips the plan compared; when both are none (a caller that sends neither) only the
// relationship is checked.
struct ExpectedCheckoutTips {
  std::optional<std::string> local;
  std::optional<std::string> remote;
};

Result<BranchCheckoutResult> execute_branch_checkout_work(const std::filesystem::path& path,
                                                          const std::string& branch,
                                                          const std::optional<std::string>& remote,
                                                          BranchCheckoutMode mode,
                                                          const ExpectedCheckoutTips& expected);

Result<BranchCheckoutResult> execute_commit_checkout_work(const std::filesystem::path& path,
                                                          const std::string& commit);

// The first worktree other than `repository` that has the branch checked out.
std::optional<WorktreeListEntry> find_other_worktree_for_branch(
    const std::vector<WorktreeListEntry>& worktrees, const std::string& branch,
    const std::filesystem::path& repository);

// Where an automatic stash was left after a later step failed, for the message that names it.
AppError kept_in_auto_stash(const AppError& error, const std::optional<std::string>& stash);

}  // namespace vellumark
