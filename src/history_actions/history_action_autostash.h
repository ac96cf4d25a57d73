#pragma once

// The auto-stash of the history actions that rewrite history under local changes (the rebases,
// the squash): the changes go into an ordinary stash with their untracked files, and a small
// recovery file in the git folder ("vellumark/squash-stash.json") says which stash commit holds
// them, what was checked out and which action made it. The file outlives a stopped or killed
// action, so a later restore (after operation recovery, or the stale-state clean-up) still
// finds the changes. At most one is pending per git folder.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// Where git keeps the recovery file of this repository (per worktree).
Result<std::filesystem::path> squash_stash_file_path(const std::filesystem::path& repository);

// Stashes the local changes of the snapshot's repository before `action` ("rebase", "squash");
// nothing when there are none. Refused while an earlier auto-stash is pending, or when a change
// stayed behind (the stash is then kept, and pending).
Result<void> save_history_action_autostash(const RepositorySnapshot& snapshot,
                                           const std::string& action);

// Brings a pending auto-stash back with its staged state, on the checkout it was made on, and
// drops it while it is still the newest stash; nothing while a Git operation is in progress.
// Every failure names the stash commit that still holds the changes.
Result<void> restore_history_action_autostash(const std::filesystem::path& repository);

}  // namespace vellumark
