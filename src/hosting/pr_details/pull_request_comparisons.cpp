#include "hosting/pr_details/pull_request_comparisons.h"

namespace vellumark::hosting {

GhResult<std::vector<PullRequestComparison>> query_hosting_pr_comparisons_work(
    const std::vector<HostingPrComparisonRequest>&) {
  return std::unexpected(std::string("Pull request comparisons are not available yet."));
}

}  // namespace vellumark::hosting
