#pragma once

// A GitHub pull request's head, fetched from the local repository's matching remote, checked
// against the head the interface showed and opened in a new linked worktree. Only git runs.

#include "git_command/tracked_git_operation.h"
#include "hosting/gh_runners.h"
#include "lib/app_state.h"
#include "records/command_arguments.h"
#include "repository/repository_session.h"

namespace vellumark::hosting {

// The repository, the number and the head commit id, before any program runs; the worktree's
// folder and branch are refused here too (R21), though their checks belong to the worktree
// creation.
GhResult<void> check_pr_worktree_request(const contract::CreateHostingPrWorktreeArguments& args);

// Fetches refs/pull/<number>/head from the first remote that fetches from the repository,
// then creates the worktree at that commit under the recent-repository store's lock. Nothing
// is created when the fetched head is not `headSha`; fetched objects stay either way.
GhResult<OpenedRepositoryState> create_hosting_pr_worktree_work(
    AppState& state, const contract::CreateHostingPrWorktreeArguments& args,
    const TrackedRunTiming& timing = {});

}  // namespace vellumark::hosting
