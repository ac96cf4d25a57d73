#pragma once

// Pulling a named local branch, wherever it is checked out: the one remote branch is fetched,
// then the local branch follows it by fast-forward only, inside the worktree that has it
// checked out (its local changes stashed and brought back) or by moving its ref.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "remote_actions/remote_action_steps.h"

namespace vellumark {

// The snapshot must be the one ensure_remote_action_allowed gave for the repository.
Result<RemoteActionResult> pull_branch_into_worktree(const RepositorySnapshot& snapshot,
                                                     const std::string& branch,
                                                     const std::string& remote,
                                                     const std::string& remote_branch);

// Fast-forwards the checkout of the worktree to `fetched` while it still has the branch
// checked out, its local changes set aside for the merge and brought back after.
Result<std::string> fast_forward_worktree_checkout(const std::filesystem::path& worktree,
                                                   const std::string& branch,
                                                   const std::string& fetched);

// From the remote branch of the same name; a branch that exists only there is created.
Result<RemoteActionResult> pull_branch_work(const std::filesystem::path& repository,
                                            const std::string& branch, const std::string& remote);
// From the branch's configured upstream, which must still be the one the interface showed.
Result<RemoteActionResult> pull_local_branch_work(const std::filesystem::path& repository,
                                                  const std::string& branch,
                                                  const std::string& expected_upstream);

}  // namespace vellumark
