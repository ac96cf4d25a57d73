#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "records/argument_types.h"

namespace vellumark::hosting {

using HostingPrComparisonRequest = contract::HostingPrComparisonRequest;

// A list row's behind count and unresolved comment count; null where GitHub gave no value.
struct PullRequestComparison {
  std::string repository;
  std::uint64_t number = 0;
  std::optional<std::uint64_t> behindBy;
  std::optional<std::uint64_t> unresolvedCommentCount;
  bool operator==(const PullRequestComparison&) const = default;
};

// One query, one aliased block ("pr" and the position) per request.
GhResult<std::string> build_comparison_query(
    const std::vector<HostingPrComparisonRequest>& requests);

// The block of one request inside the answer's "data".
GhResult<PullRequestComparison> read_comparison_result(const nlohmann::json& data,
                                                       const HostingPrComparisonRequest& request,
                                                       std::size_t position);

// Locates gh, runs the one query (60 seconds), reads every block in request order and records
// the gh_pr_comparison_graphql evidence. The requests are checked by the command.
GhResult<std::vector<PullRequestComparison>> query_hosting_pr_comparisons_work(
    const std::vector<HostingPrComparisonRequest>& requests);

}  // namespace vellumark::hosting
