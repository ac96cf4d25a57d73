#pragma once

// What the steps of undo and redo run: the checks of references and of the working tree, and
// the git runs that change the repository, recorded as the user's operations.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "history_actions/undo_steps.h"

namespace vellumark {

// The id the reference resolves to; none when it resolves to nothing.
Result<std::optional<std::string>> verify_ref_exists(const std::filesystem::path& repository,
                                                     const std::string& reference);
// Refuses unless the reference still resolves to `expected`.
Result<void> verify_ref_unchanged(const std::filesystem::path& repository,
                                  const std::string& reference, const std::string& expected);
// Refuses while tracked files have staged or unstaged changes; untracked files never block.
Result<void> ensure_no_tracked_changes(const std::filesystem::path& repository);
// Refuses a hard reset to `target` unless HEAD still stands on `reference`, and while an
// untracked or ignored file lies where the target's tree has a path: the reset would take it.
Result<void> ensure_hard_reset_allowed(const std::filesystem::path& repository,
                                       const std::string& reference, const std::string& target);
// One run that changes the repository, in the git operation log whatever its outcome.
Result<void> run_undo_git(const std::filesystem::path& repository, GitArguments arguments);
Result<void> switch_for_undo(const std::filesystem::path& repository,
                             const PreviousHead& previous_head);
// The paths whose change the stash keeps beyond its index: those where its working tree differs
// from its index, and its untracked files.
Result<std::vector<std::string>> stash_held_paths(const std::filesystem::path& repository,
                                                  const std::string& commit);
// Refuses when the stash holds a path outside `captured`.
Result<void> ensure_stash_paths_captured(const std::filesystem::path& repository,
                                         const std::string& commit,
                                         const std::vector<std::string>& captured);
// The repository's own configuration of a branch ("branch.<name>.<variable>"); none when it has
// none.
Result<std::optional<BranchConfig>> read_branch_config(const std::filesystem::path& repository,
                                                       const std::string& branch);
// The values written back, each added to what the key holds now.
Result<void> restore_branch_config(const std::filesystem::path& repository,
                                   const BranchConfig& config);
// The section removed when the repository still has it.
Result<void> remove_branch_config(const std::filesystem::path& repository,
                                  const std::string& section);
// The name ("stash@{n}") of the first stash entry of that commit.
Result<std::optional<std::string>> find_stash_entry(const std::filesystem::path& repository,
                                                    const std::string& commit);

}  // namespace vellumark
