#include "hosting/pull_requests/inbox_search.h"

namespace vellumark::hosting {

GhResult<void> check_pull_request_search_request(const PullRequestSearchRequest&) { return {}; }

GhResult<PullRequestInboxPage> load_pull_request_inbox(const PullRequestSearchRequest&) {
  return std::unexpected(std::string("GitHub pull request search is not available yet."));
}

}  // namespace vellumark::hosting
