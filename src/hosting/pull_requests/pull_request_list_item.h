#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/inbox_page.h"

namespace vellumark::hosting {

// Whether a repository owner lies in the inbox's scope.
using InboxScopeTest = std::function<bool(std::string_view owner)>;

// One pull request node of the inbox search, found by the search of `role` ("authored",
// "assigned", "review", "involved" or "all"): the item, none when its repository's owner is
// outside the scope (nothing else of such a node is checked), or the first failing check.
GhResult<std::optional<PullRequestListItem>> read_pull_request_list_item(
    const nlohmann::json& node, std::string_view role, std::string_view viewer,
    const InboxScopeTest& in_scope);

GhResult<PullRequestLabel> read_pull_request_label(const nlohmann::json& node);
GhResult<std::vector<std::string>> read_assignee_logins(const nlohmann::json& nodes);

}  // namespace vellumark::hosting
