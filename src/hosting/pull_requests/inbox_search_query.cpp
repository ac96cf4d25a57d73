/*
 * Builds the GraphQL text that asks GitHub for one page of the pull request inbox.
 * build_pull_request_search_query starts with the viewer part and walks kInboxRoles, adding one
 * aliased search for each role that the mode searches and whose cursor is not done. Each search
 * joins the template with the role's search text and its stored position. inbox_role_name and
 * role_cursor must stay in step, because a role's alias and its cursor member stand for the same
 * search. The functions keep no state between calls.
 */
#include "hosting/pull_requests/inbox_search_query.h"

#include <fmt/format.h>

#include "hosting/graphql_text.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
namespace {

constexpr std::string_view kViewerPart =
    "viewer { login organizations(first: 100) { nodes { login } pageInfo { hasNextPage } } }";

// The node shape read_pull_request_list_item reads.
constexpr std::string_view kSearchTemplate =
    "{}: search(query: {}, type: ISSUE, first: {}, after: {}) { nodes { ... on PullRequest { "
    "number title bodyText url state isDraft closingIssuesReferences(first: 1, "
    "excludeUserLinked: false) { totalCount } createdAt updatedAt closedAt additions deletions "
    "author { login } repository { nameWithOwner } statusCheckRollup { state } mergeable "
    "baseRefName headRefOid reviewDecision reviews(last: 1, states: [APPROVED, "
    "CHANGES_REQUESTED, COMMENTED]) { nodes { submittedAt state commit { oid } } } "
    "latestOpinionatedReviews(first: 100) { nodes { state author { login } } pageInfo { "
    "hasNextPage } } latestReviews(first: 100) { nodes { state author { login } } pageInfo { "
    "hasNextPage } } reviewRequests(first: 100) { nodes { requestedReviewer { __typename ... on "
    "User { login } ... on Bot { login } ... on Team { slug } } } pageInfo { hasNextPage } } "
    "labels(first: 100) { nodes { name color } } assignees(first: 100) { nodes { login } } } } "
    "pageInfo { hasNextPage endCursor } }";

std::string role_qualifier(InboxRole role, const InboxQueryScope& scope) {
  switch (role) {
    case InboxRole::authored:
      return "author:@me";
    case InboxRole::assigned:
      return "assignee:@me";
    case InboxRole::review:
      return "user-review-requested:@me";
    case InboxRole::involved:
      return "involves:@me";
    case InboxRole::all:
      break;
  }
  // Only `all` reaches this point. role_searched admits it just when an organization is set, so
  // the query builder does not come here with the empty fallback.
  const std::string organization = scope.organization.value_or("");
  return scope.repository ? fmt::format("repo:{}/{}", organization, *scope.repository)
                          : fmt::format("org:{}", organization);
}

// For `all` in organization `o` with repository `r`, search `crash` and author filter
// `-author:ME`, the open list gives `is:pr is:open repo:o/r crash in:title,body -author:@me
// sort:updated-desc`. Each optional part brings its own leading space, so an absent part leaves no
// gap.
std::string search_text(InboxRole role, const InboxQueryScope& scope) {
  std::string search_part = scope.search ? fmt::format(" {} in:title,body", *scope.search) : "";
  std::string authors_part;
  for (const std::string& filter : scope.authors) {
    authors_part += ' ';
    authors_part += normalize_author_filter(filter);
  }
  return fmt::format("is:pr {} {}{}{} sort:updated-desc", scope.closed ? "is:closed" : "is:open",
                     role_qualifier(role, scope), search_part, authors_part);
}

}  // namespace

std::string_view inbox_role_name(InboxRole role) {
  // Without a default label, a compiler that warns about unhandled enumerators can point here when
  // a role is added.
  switch (role) {
    case InboxRole::authored:
      return "authored";
    case InboxRole::assigned:
      return "assigned";
    case InboxRole::review:
      return "review";
    case InboxRole::involved:
      return "involved";
    case InboxRole::all:
      break;
  }
  return "all";
}

InboxRoleCursor& role_cursor(InboxSearchCursor& cursor, InboxRole role) {
  switch (role) {
    case InboxRole::authored:
      return cursor.authored;
    case InboxRole::assigned:
      return cursor.assigned;
    case InboxRole::review:
      return cursor.review;
    case InboxRole::involved:
      return cursor.involved;
    case InboxRole::all:
      break;
  }
  return cursor.all;
}

const InboxRoleCursor& role_cursor(const InboxSearchCursor& cursor, InboxRole role) {
  // The cast lets both overloads share one switch; nothing is written through it, and the result
  // is const again for the caller.
  return role_cursor(const_cast<InboxSearchCursor&>(cursor), role);
}

bool role_searched(InboxRole role, bool with_organization) {
  return (role == InboxRole::all) == with_organization;
}

std::string normalize_author_filter(std::string_view filter) {
  if (text::equals_ignoring_ascii_case(filter, "author:me")) return "author:@me";
  if (text::equals_ignoring_ascii_case(filter, "-author:me")) return "-author:@me";
  return std::string(filter);
}

std::string build_pull_request_search_query(const InboxSearchCursor& cursor,
                                            const InboxQueryScope& scope) {
  const bool with_organization = scope.organization.has_value();
  // Without an organization up to four searches share the query, so an answer holds at most 400
  // nodes; with one, a single search holds at most 25.
  const std::size_t page_size = with_organization ? 25 : 100;
  std::string parts(kViewerPart);
  for (InboxRole role : kInboxRoles) {
    const InboxRoleCursor& position = role_cursor(cursor, role);
    // A finished role is left out of the query, so its alias is not asked for again. When every
    // searched role is done, only the viewer part remains.
    if (!role_searched(role, with_organization) || position.done) continue;
    parts += ' ';
    parts += fill_graphql_template(kSearchTemplate,
                                   {inbox_role_name(role), graphql_string(search_text(role, scope)),
                                    std::to_string(page_size), graphql_cursor(position.after)});
  }
  return fmt::format("query {{ {} }}", parts);
}

}  // namespace vellumark::hosting
