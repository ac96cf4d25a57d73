#pragma once

// Ending a linked worktree: removing one whose folder exists (git deletes the folder, ignored
// files included, and refuses one with changes), or pruning the reference of one whose folder
// is gone.

#include <cstddef>
#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "working_tree/worktrees/worktree_removal_records.h"

namespace vellumark {

// The ignored files listed in a plan; the count covers them all.
inline constexpr std::size_t kPlannedIgnoredFiles = 20;

// Reads what the removal or the prune of the listed worktree would take; changes nothing.
Result<WorktreeRemovalPlan> plan_worktree_removal_work(const std::filesystem::path& repository,
                                                       const std::string& worktree_path);

// "worktree remove" of the path as given, never forced: git's refusals come back unchanged.
Result<void> remove_linked_worktree_at(const std::filesystem::path& repository,
                                       const std::string& worktree_path);

// Prunes after checking that the listed reference is stale, not the current worktree, and still
// gone, then that git really dropped it.
Result<void> prune_worktree_reference(const std::filesystem::path& repository,
                                      const std::string& worktree_path);

}  // namespace vellumark
