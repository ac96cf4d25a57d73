#pragma once

#include <cstdint>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/pr_details/pull_request_comparisons.h"

namespace vellumark::hosting {

// A pull request number as GitHub's GraphQL interface takes it: 1..2,147,483,647.
GhResult<void> check_pull_request_number(std::uint64_t number);

// At most 25 requests, each with a well-formed repository, target branch and head commit,
// checked in list order; the first refusal refuses the whole batch. Numbers are not checked.
GhResult<void> check_comparison_requests(const std::vector<HostingPrComparisonRequest>& requests);

}  // namespace vellumark::hosting
