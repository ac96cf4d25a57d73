#pragma once

// Every uncommitted change of one worktree (staged, unstaged, untracked) moved into another
// worktree of the same repository, through a recovery stash that is kept whenever the transfer
// does not complete, so no change is ever lost.

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

inline constexpr std::string_view kMoveRecoveryStashMessage = "Vellumark move to worktree recovery";

// The changes arrive unstaged. Refused before anything changes: the same worktree, another
// repository, a bare side, a Git operation in progress, a destination that is not a listed
// available worktree or has any change, a source without changes, a submodule with changes.
Result<void> move_worktree_changes_work(const std::string& source, const std::string& destination);

}  // namespace vellumark
