#pragma once

// A branch deleted together with the linked worktree that has it checked out, as one confirmed
// action: everything the removal depends on is read again just before it, and both removals
// are verified afterwards.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The snapshot of the checkout that did the work (the opened one may be the removed worktree).
Result<RepositorySnapshot> delete_branch_and_worktree_work(const std::filesystem::path& path,
                                                           const std::string& branch,
                                                           const std::string& expected_target,
                                                           const std::string& expected_worktree,
                                                           bool force);

}  // namespace vellumark
