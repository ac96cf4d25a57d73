#include "hosting/pull_request_creation.h"

namespace vellumark::hosting {

GhResult<PullRequestCreationOptions> query_pull_request_creation_options_work(const std::string&) {
  return std::unexpected(std::string("Could not load pull request options."));
}

GhResult<CreatedPullRequest> create_hosting_pull_request_work(
    const std::string&, const contract::PullRequestCreationInput&) {
  return std::unexpected(
      std::string("Could not complete pull request creation. Check GitHub before retrying."));
}

}  // namespace vellumark::hosting
