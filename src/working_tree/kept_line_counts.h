#pragma once

// Line counts of a status poll kept per path, so that a poll of an unchanged tree counts
// nothing: staged counts by the path's HEAD and index objects, unstaged ones by its index
// object and the working-tree file as stat sees it (size, times, inode, mode), untracked files
// by that stat alone. What changed is counted again, the working-tree side for those paths
// only. Every count is dropped when the rules git counts by change: the configuration, the
// attributes files, a ".gitattributes" of a counted path's folders, one the status lists.

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "errors/app_error.h"
#include "git_command/verbs/git_status.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// Fills the four counts of the entries as apply_line_counts would; `records` are the v2
// records the entries came from, one each. Without them, or where the repository cannot be
// located, it is apply_line_counts itself.
Result<void> apply_kept_line_counts(const std::filesystem::path& repository,
                                    const std::optional<std::filesystem::path>& worktree_root,
                                    std::vector<WorkingTreeStatusEntry>& entries,
                                    std::span<const StatusRecord> records);

// Forgets every kept count (tests).
void clear_kept_line_counts();

}  // namespace vellumark
