#pragma once

// Local changes set aside while a checked-out branch fast-forwards, and brought back after.
// The stash is known by the commit this push made, never by its place in the list: in a
// linked worktree refs/stash is shared, and an older stash of the user's is never touched.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"

namespace vellumark {

// Saves staged, unstaged and untracked changes of the working tree under "Vellumark
// auto-stash before fast-forwarding {branch}" (a recorded run); the stash commit, or none
// when there was nothing to set aside.
Result<std::optional<std::string>> auto_stash_before_fast_forward(
    const std::filesystem::path& worktree, const std::string& branch);

// Applies the stash with its index (staged changes come back staged), then drops its entry;
// the two outputs on lines of their own. On failure the entry stays in the list.
Result<std::string> restore_sync_auto_stash(const std::filesystem::path& worktree,
                                            const std::string& stash);

// "{error}; could not reapply local changes; the auto-stash {stash} was retained: {restore}".
AppError stash_retained_error(const std::string& first, const std::string& stash,
                              const AppError& restore);

}  // namespace vellumark
