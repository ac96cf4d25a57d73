#pragma once

// A local branch moved to the commit of a chosen remote-tracking branch, as a plan and an
// execution that recomputes it: by a hard reset (with the local changes stashed and put back)
// when the branch is checked out here, by a guarded ref update otherwise.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "branch_actions/actions/branch_records.h"
#include "errors/app_error.h"

namespace vellumark {

Result<BranchUpstreamResetPlanRecord> plan_branch_upstream_reset_work(
    const std::filesystem::path& path, const std::string& branch, const std::string& upstream);

// The plan as the interface sends it back, with the contract version it carries.
struct ReturnedUpstreamResetPlan {
  std::uint32_t contract_version = 0;
  BranchUpstreamResetPlanRecord plan;
};

Result<BranchCheckoutResult> execute_branch_upstream_reset_work(
    const std::filesystem::path& path, const ReturnedUpstreamResetPlan& returned);

// "refs/remotes/" or else "remotes/" taken off the front, at most one.
std::string normalize_upstream_name(std::string_view upstream);
// Every text 40 or 64 hexadecimal digits (either case); true for none.
bool all_full_object_ids(const std::vector<std::string>& texts);

}  // namespace vellumark
