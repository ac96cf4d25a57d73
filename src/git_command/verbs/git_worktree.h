#pragma once

// "git worktree": the list in its machine form, and removing a linked worktree.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

GitRun worktree_list_run(const std::filesystem::path& repository);

// The branches checked out in the worktrees of "--porcelain" output.
void collect_worktree_branches(std::string_view listing, std::set<std::string>& branches);

// Removes a linked worktree without any force: git refuses one with local changes.
GitArguments worktree_remove_arguments(const std::string& worktree);

}  // namespace vellumark
