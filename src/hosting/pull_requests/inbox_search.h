#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/inbox_page.h"

namespace vellumark::hosting {

// The inbox arguments as the command received them, unchanged.
struct PullRequestSearchRequest {
  std::vector<std::string> authors;
  std::optional<std::string> repository;  // a repository of `organization`, without owner
  std::optional<std::string> after;       // the previous page's endCursor
  std::optional<std::string> organization;
  std::optional<std::string> search;
  bool closed = false;
};

// The command's own checks, in its order, before anything is started: each value stays one
// term of the search text.
GhResult<void> check_pull_request_search_request(const PullRequestSearchRequest& request);

// One page of the inbox: locates gh, reads the cursor, runs the one search query and reads its
// answer; records gh evidence for every outcome after gh was found.
GhResult<PullRequestInboxPage> load_pull_request_inbox(const PullRequestSearchRequest& request);

}  // namespace vellumark::hosting
