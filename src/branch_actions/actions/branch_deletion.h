#pragma once

// Local branches deleted as a planned action: the plan says what deleting would mean, the
// deletion re-reads everything and refuses when the branch moved or holds unmerged commits.

#include <filesystem>
#include <string>

#include "branch_actions/actions/branch_records.h"
#include "errors/app_error.h"

namespace vellumark {

Result<BranchDeletionPlan> plan_branch_deletion_work(const std::filesystem::path& path,
                                                     const std::string& branch);

// The deletion run from `path`: in the branch's worktree deletion this is the plan's deletion
// checkout.
Result<RepositorySnapshot> delete_branch_work(const std::filesystem::path& path,
                                              const std::string& branch,
                                              const std::string& expected_target, bool force);

// Two paths that name one folder, compared component by component.
bool same_path(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace vellumark
