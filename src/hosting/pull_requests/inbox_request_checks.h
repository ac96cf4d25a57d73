#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/inbox_search_request.h"

namespace vellumark::hosting {

// At most 10 entries, each "author:" or "-author:" and a login of 1 to 39 ASCII letters, digits
// and "-" (so the viewer is "author:me", never "@me").
GhResult<void> validate_author_filters(const std::vector<std::string>& authors);

// Absent, or 1 to 100 bytes of ASCII letters, digits, ".", "_" and "-" (no owner).
bool validate_inbox_repository_name(const std::optional<std::string>& name);

// The command's checks in its order, before anything is started. They leave no blank, quote or
// colon in the values and nothing but author qualifiers in the filters, so each value stays one
// term of the search text.
GhResult<void> check_pull_request_search_request(const PullRequestSearchRequest& request);

}  // namespace vellumark::hosting
