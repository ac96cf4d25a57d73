#pragma once

// The two GitHub operations behind the pull request form: its options when it opens, and the
// creation itself, which never posts twice and never guesses at an answer it cannot verify.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/pull_request_summary.h"
#include "records/argument_types.h"

namespace vellumark::hosting {

struct PullRequestCreationOptions {
  std::string defaultBranch;
  std::vector<std::string> branches;
  bool branchesComplete = false;
  std::vector<HostingPullRequestSummary> openPullRequests;
  bool pullRequestsComplete = false;
};

// `number` is null, and `url` the repository's pull request list, when GitHub accepted the
// creation but its answer did not identify the pull request.
struct CreatedPullRequest {
  std::optional<std::uint64_t> number;
  std::string url;
  bool created = false;
  bool verified = false;
};

// The repository's default branch, up to ten pages of its branches and of its open pull
// requests. Records the gh_pr_creation_options evidence.
GhResult<PullRequestCreationOptions> query_pull_request_creation_options_work(
    const std::string& repository);

// An open pull request with the same source and target is returned instead of a second one;
// otherwise one POST, accepted only with the status 201. Takes checked input.
GhResult<CreatedPullRequest> create_hosting_pull_request_work(
    const std::string& repository, const contract::PullRequestCreationInput& input);

}  // namespace vellumark::hosting
