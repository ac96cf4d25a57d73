#pragma once

// A local branch's upstream read with a suggestion, set (also towards a branch the remote does
// not have yet) or removed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "branch_actions/actions/branch_records.h"
#include "errors/app_error.h"

namespace vellumark {

Result<BranchUpstreamQuery> query_branch_upstream_work(const std::filesystem::path& path,
                                                       const std::string& branch,
                                                       const std::string& expected_target);
// None or blank removes the upstream.
Result<RepositorySnapshot> change_branch_upstream_work(const std::filesystem::path& path,
                                                       const std::string& branch,
                                                       const std::optional<std::string>& upstream,
                                                       const std::string& expected_target);

// The current upstream; else the first remote (origin first) that has the branch; else the
// first remote with the branch's name; else none.
std::optional<std::string> suggest_branch_upstream(const std::optional<std::string>& upstream,
                                                   const std::vector<std::string>& remotes,
                                                   const std::string& branch,
                                                   const std::vector<std::string>& remote_branches);
// The remote names with "origin" first and the rest in byte order.
std::vector<std::string> order_remotes_origin_first(const RepositorySnapshot& snapshot);

}  // namespace vellumark
