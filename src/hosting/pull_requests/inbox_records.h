/*
 * Lists, for the label, the list item and the page, which members appear in JSON and under which
 * names. The overloads differ by their records::Tag argument, and as they sit in the namespace of
 * the described types, argument-dependent lookup can find them. A page holds list items and these
 * hold labels, so describing a page relies on the other two.
 */
#pragma once

// The JSON form of the pull request inbox, described once for the writer and the interface's
// types.

#include "hosting/pull_requests/inbox_page.h"
#include "hosting/pull_requests/pull_request_reviewer.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<PullRequestLabel>) {
  using L = PullRequestLabel;
  return records::describe<L>("PullRequestLabel", records::field("name", &L::name),
                              records::field("color", &L::color));
}

// Quoted names and member pointers are tied only by this list: renaming a member breaks the build
// here, but editing a quoted name changes the JSON with no such warning.
constexpr auto record_description(records::Tag<PullRequestListItem>) {
  using I = PullRequestListItem;
  using records::field;
  // Members are listed by hand, in the order of the struct, so a new member of PullRequestListItem
  // needs its own field here to reach the JSON.
  return records::describe<I>(
      "PullRequestListItem", field("repository", &I::repository), field("number", &I::number),
      field("title", &I::title), field("bodyText", &I::bodyText), field("url", &I::url),
      field("state", &I::state), field("draft", &I::draft), field("author", &I::author),
      field("createdAt", &I::createdAt), field("updatedAt", &I::updatedAt),
      field("closedAt", &I::closedAt), field("additions", &I::additions),
      field("deletions", &I::deletions), field("checks", &I::checks),
      field("mergeable", &I::mergeable), field("baseRefName", &I::baseRefName),
      field("headSha", &I::headSha), field("reviewDecision", &I::reviewDecision),
      field("approvalCount", &I::approvalCount),
      field("changesRequestedCount", &I::changesRequestedCount), field("reviewers", &I::reviewers),
      field("reviewersComplete", &I::reviewersComplete),
      field("linkedIssueCount", &I::linkedIssueCount),
      field("updatedSinceReview", &I::updatedSinceReview), field("lastReviewAt", &I::lastReviewAt),
      field("lastReviewVerdict", &I::lastReviewVerdict), field("labels", &I::labels),
      field("assignees", &I::assignees), field("assignedToViewer", &I::assignedToViewer),
      field("reviewRequestedFromViewer", &I::reviewRequestedFromViewer),
      field("createdByViewer", &I::createdByViewer), field("involvedViewer", &I::involvedViewer));
}

constexpr auto record_description(records::Tag<PullRequestInboxPage>) {
  using P = PullRequestInboxPage;
  using records::field;
  return records::describe<P>(
      "PullRequestInboxPage", field("viewer", &P::viewer),
      field("organizations", &P::organizations), field("pullRequests", &P::pullRequests),
      field("hasNextPage", &P::hasNextPage), field("endCursor", &P::endCursor));
}

}  // namespace vellumark::hosting
