#pragma once

// Local branches made, moved and renamed.

#include <filesystem>
#include <string>

#include "branch_actions/actions/branch_records.h"
#include "errors/app_error.h"

namespace vellumark {

// Created at the start point's commit; switched to when HEAD already stands on that commit.
Result<BranchCheckoutResult> create_branch_work(const std::filesystem::path& path,
                                                const std::string& branch,
                                                const std::string& start_point);
// An existing branch forced to the start point's commit; the working tree is not touched.
Result<RepositorySnapshot> reset_existing_branch_work(const std::filesystem::path& path,
                                                      const std::string& branch,
                                                      const std::string& start_point);
// Renamed while it still points where the interface saw it.
Result<RepositorySnapshot> rename_branch_work(const std::filesystem::path& path,
                                              const std::string& branch,
                                              const std::string& new_branch,
                                              const std::string& expected_target);

}  // namespace vellumark
