/*
 * Reads the answer of the inbox's GraphQL query: first who is signed in and their organizations,
 * then one search per role, merged into a single page. A pull request found by several roles
 * becomes one item with its viewer flags joined. Each role has its own position in the cursor,
 * which moves forward as its search is read and is written out as text when some role has more. A
 * malformed part fails the whole page, so no partial list is returned.
 */
#include "hosting/pull_requests/inbox_search_page.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/pull_requests/inbox_search_query.h"
#include "hosting/pull_requests/pull_request_list_item.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;
using Json = nlohmann::json;

bool only_bytes(std::string_view text, std::string_view extra) {
  // Empty text passes, which is why the callers test for it first.
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return text::is_ascii_alphanumeric(c) || extra.find(c) != std::string_view::npos;
  });
}

GhResult<const Json*> answer_data(const Json& answer) {
  const Json* data = find_member(answer, "data");
  if (data == nullptr) return Failure("GitHub GraphQL response was missing data.");
  return data;
}

bool contains_ignoring_ascii_case(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& candidate) {
    return text::equals_ignoring_ascii_case(candidate, name);
  });
}

void combine_viewer_flags(PullRequestListItem& kept, const PullRequestListItem& repeated) {
  // Only the flags are joined; the other members stay as the first role found them.
  kept.assignedToViewer = kept.assignedToViewer || repeated.assignedToViewer;
  kept.reviewRequestedFromViewer =
      kept.reviewRequestedFromViewer || repeated.reviewRequestedFromViewer;
  kept.createdByViewer = kept.createdByViewer || repeated.createdByViewer;
  kept.involvedViewer = kept.involvedViewer || repeated.involvedViewer;
}

// Reads one role's search into the items and advances its cursor member.
GhResult<void> read_role_search(const Json& data, InboxRole role, const InboxViewer& viewer,
                                const InboxScopeTest& in_scope,
                                std::vector<PullRequestListItem>& items,
                                std::unordered_map<std::string, std::size_t>& positions,
                                InboxRoleCursor& position) {
  const std::string_view name = inbox_role_name(role);
  const Json* search = find_member(data, name);
  if (search == nullptr)
    return Failure(fmt::format("GitHub response was missing {} search.", name));
  const Json* nodes = find_member(*search, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub response was missing pull request nodes.");
  }
  for (const Json& node : *nodes) {
    std::optional<PullRequestListItem> item =
        VM_TRY(read_pull_request_list_item(node, name, viewer.login, in_scope));
    // An item can be absent without an error; that node is left out and the rest are still read.
    if (!item) continue;
    // Lower-casing makes the key agree however the repository is spelled: "Acme/App" with number 7
    // gives "acme/app#7".
    std::string key = fmt::format("{}#{}", text::ascii_lowercase(item->repository), item->number);
    // The map is shared by the roles and holds indexes, not pointers, because push_back may move
    // the items. The size taken here is the slot the new item will fill: 2 when two items are
    // already held.
    auto [found, added] = positions.try_emplace(std::move(key), items.size());
    if (added) {
      items.push_back(std::move(*item));
    } else {
      combine_viewer_flags(items[found->second], *item);
    }
  }
  const Json* page_info = find_member(*search, "pageInfo");
  if (page_info == nullptr) return Failure("GitHub response was missing pageInfo.");
  const Json* more = find_member(*page_info, "hasNextPage");
  if (more == nullptr || !more->is_boolean()) {
    return Failure("GitHub pageInfo was missing hasNextPage.");
  }
  position.done = !more->get<bool>();
  // The old position is dropped before the new one is read, so a finished role keeps no cursor
  // text, and a role with more pages must bring a non-empty endCursor.
  position.after.reset();
  if (!position.done) {
    auto end = optional_string_field(*page_info, "endCursor");
    if (!end || end->empty()) return Failure("GitHub pageInfo was missing endCursor.");
    position.after = std::move(end);
  }
  return {};
}

}  // namespace

GhResult<InboxViewer> read_inbox_viewer(const nlohmann::json& answer) {
  const Json* data = VM_TRY(answer_data(answer));
  const Json* viewer = find_member(*data, "viewer");
  auto login = viewer != nullptr ? optional_string_field(*viewer, "login") : std::nullopt;
  if (!login) return Failure("GitHub response was missing viewer login.");
  if (login->empty() || !only_bytes(*login, "-")) {
    return Failure("GitHub returned an unsupported viewer login.");
  }
  const Json* organizations = find_member(*viewer, "organizations");
  if (organizations == nullptr) return Failure("GitHub response was missing viewer organizations.");
  const Json* page_info = find_member(*organizations, "pageInfo");
  const Json* more = page_info != nullptr ? find_member(*page_info, "hasNextPage") : nullptr;
  // These memberships decide which owners are in scope, so a list cut off at its first page would
  // silently hide pull requests.
  if (more != nullptr && more->is_boolean() && more->get<bool>()) {
    return Failure(
        "GitHub returned more than 100 organization memberships; inbox scope could not be "
        "verified.");
  }
  const Json* nodes = find_member(*organizations, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub response was missing organization nodes.");
  }
  InboxViewer reading{.login = std::move(*login), .organizations = {}};
  for (const Json& node : *nodes) {
    std::string organization = VM_TRY(require_string_field(node, "login", "organization"));
    if (organization.empty() || !only_bytes(organization, "._-")) {
      return Failure("GitHub returned an unsupported organization name.");
    }
    reading.organizations.push_back(std::move(organization));
  }
  return reading;
}

GhResult<PullRequestInboxPage> read_pull_request_search_page(
    const nlohmann::json& answer, InboxViewer viewer, InboxSearchCursor cursor,
    const std::optional<std::string>& organization, bool with_repository) {
  // With a repository the membership test is skipped, so a repository of an organization the
  // viewer does not belong to can still be listed.
  if (organization && !with_repository &&
      !contains_ignoring_ascii_case(viewer.organizations, *organization)) {
    return Failure("The selected GitHub organization is not in this account's memberships.");
  }
  const Json* data = VM_TRY(answer_data(answer));

  // Personal repositories are never in scope without an organization.
  InboxScopeTest in_scope = [&](std::string_view owner) {
    // The closure refers to `viewer` and does not copy it, so the organizations must stay in place
    // until the roles have been read; the moves into the page come after the loop for that reason.
    return organization ? text::equals_ignoring_ascii_case(owner, *organization)
                        : contains_ignoring_ascii_case(viewer.organizations, owner);
  };
  std::vector<PullRequestListItem> items;
  std::unordered_map<std::string, std::size_t> positions;
  const bool with_organization = organization.has_value();
  bool more_pages = false;
  for (InboxRole role : kInboxRoles) {
    // A role left out here also stays out of `more_pages`, whatever its cursor says.
    if (!role_searched(role, with_organization)) continue;
    InboxRoleCursor& position = role_cursor(cursor, role);
    // A role finished on an earlier page is not read again: if one role is done and another has
    // more, the next page reads only the second.
    if (!position.done) {
      VM_TRY(read_role_search(*data, role, viewer, in_scope, items, positions, position));
    }
    more_pages = more_pages || !position.done;
  }
  // Comparing text puts the newest first because GitHub's UTC timestamps share one fixed-width
  // form: on the same day "T09:30:00Z" sorts above "T08:45:00Z". Equal times keep the order in
  // which the roles found them. The order holds within this page, not across pages.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });

  PullRequestInboxPage page;
  page.viewer = std::move(viewer.login);
  page.organizations = std::move(viewer.organizations);
  page.pullRequests = std::move(items);
  page.hasNextPage = more_pages;
  // The text is made from the cursor after the loop, so it holds the positions the roles have just
  // moved to.
  if (more_pages) page.endCursor = inbox_search_cursor_text(cursor);
  return page;
}

}  // namespace vellumark::hosting
