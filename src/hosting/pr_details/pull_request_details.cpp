#include "hosting/pr_details/pull_request_details.h"

namespace vellumark::hosting {

GhResult<PullRequestDetails> query_hosting_pr_details_work(const std::string&, std::uint64_t,
                                                           const std::string&) {
  return std::unexpected(std::string("Pull request details are not available yet."));
}

}  // namespace vellumark::hosting
