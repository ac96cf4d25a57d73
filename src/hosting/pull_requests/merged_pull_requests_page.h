#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosting/pull_request_summary.h"

namespace vellumark::hosting {

// Where a merged pull request landed: the merge commit (lower case), when, and from which
// head repository (none when GitHub no longer knows it, as for a deleted fork).
struct MergedCommitRecord {
  std::string sha;
  std::string mergedAt;
  std::optional<std::string> sourceRepository;
  std::string repository;

  friend bool operator==(const MergedCommitRecord&, const MergedCommitRecord&) = default;
};

// The summary's members at the record's own level, then `merged`.
struct MergedPullRequest : HostingPullRequestSummary {
  MergedCommitRecord merged;
};

struct MergedPullRequestsPage {
  std::vector<MergedPullRequest> pullRequests;
  bool complete = false;
  std::optional<std::string> nextCursor;
  bool recordsComplete = false;
};

}  // namespace vellumark::hosting
