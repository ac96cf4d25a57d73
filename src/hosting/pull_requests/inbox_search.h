#pragma once

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/inbox_page.h"
#include "hosting/pull_requests/inbox_search_request.h"

namespace vellumark::hosting {

// One page of the inbox: locates gh, reads the cursor, runs the one search query and reads its
// answer; records gh evidence for every outcome after gh was found.
GhResult<PullRequestInboxPage> load_pull_request_inbox(const PullRequestSearchRequest& request);

}  // namespace vellumark::hosting
