#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/pull_requests/pull_request_reviewer.h"

namespace vellumark::hosting {

struct PullRequestLabel {
  std::string name;
  std::string color;  // six hexadecimal digits, letter case as GitHub gave it

  friend bool operator==(const PullRequestLabel&, const PullRequestLabel&) = default;
};

// One pull request of the inbox, with the four flags that say how it concerns the signed-in
// account.
struct PullRequestListItem {
  std::string repository;
  std::uint64_t number = 0;
  std::string title;
  std::string bodyText;
  std::string url;
  std::string state;
  bool draft = false;
  std::string author;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> closedAt;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::optional<std::string> checks;
  std::string mergeable;
  std::string baseRefName;
  std::string headSha;
  std::optional<std::string> reviewDecision;
  std::optional<std::uint64_t> approvalCount;
  std::optional<std::uint64_t> changesRequestedCount;
  std::vector<PullRequestReviewer> reviewers;
  bool reviewersComplete = false;
  std::optional<std::uint64_t> linkedIssueCount;
  std::optional<bool> updatedSinceReview;
  std::optional<std::string> lastReviewAt;
  std::optional<std::string> lastReviewVerdict;
  std::vector<PullRequestLabel> labels;
  std::vector<std::string> assignees;
  bool assignedToViewer = false;
  bool reviewRequestedFromViewer = false;
  bool createdByViewer = false;
  bool involvedViewer = false;
};

// One page of the inbox; `endCursor` is the compact text of the next InboxSearchCursor, null
// exactly when no page follows.
struct PullRequestInboxPage {
  std::string viewer;
  std::vector<std::string> organizations;
  std::vector<PullRequestListItem> pullRequests;
  bool hasNextPage = false;
  std::optional<std::string> endCursor;
};

}  // namespace vellumark::hosting
