#pragma once

// "git worktree list" in its machine form.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

GitRun worktree_list_run(const std::filesystem::path& repository);

// The branches checked out in the worktrees of "--porcelain" output.
void collect_worktree_branches(std::string_view listing, std::set<std::string>& branches);

}  // namespace vellumark
