#pragma once

// "git worktree": the list in its machine form, adding, removing and pruning linked worktrees.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// With `nul_terminated`, "-z": every field ends in NUL and a block in an empty field, so a path
// may hold line feeds. Git before 2.36 knows only the line form and exits with its usage code.
GitRun worktree_list_run(const std::filesystem::path& repository, bool nul_terminated = false);
// Whether a failed "-z" listing was git not knowing the option.
bool worktree_list_lacks_nul_form(const GitOutput& output);

// The branches checked out in the worktrees of "--porcelain" output.
void collect_worktree_branches(std::string_view listing, std::set<std::string>& branches);

// Removes a linked worktree without any force: git refuses one with local changes.
GitArguments worktree_remove_arguments(const std::string& worktree);

// A new worktree at the destination on the start point; with a new branch, that branch is made
// at the start point with an upstream (`track`) or without one. The positionals follow "--".
struct WorktreeAddBranch {
  std::string name;
  bool track = false;
};
GitArguments worktree_add_arguments(const std::string& destination, const std::string& start,
                                    const std::optional<WorktreeAddBranch>& new_branch);

// Drops every reference whose folder is gone, at once rather than after git's grace period.
GitArguments worktree_prune_arguments();

}  // namespace vellumark
