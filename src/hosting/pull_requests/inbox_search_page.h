#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/inbox_cursor.h"
#include "hosting/pull_requests/inbox_page.h"

namespace vellumark::hosting {

struct InboxViewer {
  std::string login;
  std::vector<std::string> organizations;  // in the answer's order
};

GhResult<InboxViewer> read_inbox_viewer(const nlohmann::json& answer);

// The page of the searches the query ran for `cursor`: items merged across roles by
// repository (ASCII case ignored) and number, newest update first; the cursor advanced per role
// and written into `endCursor` while any searched role has a page left.
GhResult<PullRequestInboxPage> read_pull_request_search_page(
    const nlohmann::json& answer, InboxViewer viewer, InboxSearchCursor cursor,
    const std::optional<std::string>& organization, bool with_repository);

}  // namespace vellumark::hosting
