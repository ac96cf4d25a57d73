#pragma once

// The JSON forms of the pull request form's options and of the created pull request, described
// once for the writer and the interface's types.

#include "hosting/pull_request_creation.h"
#include "hosting/pull_request_summary_records.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<PullRequestCreationOptions>) {
  using O = PullRequestCreationOptions;
  return records::describe<O>("PullRequestCreationOptions",
                              records::field("defaultBranch", &O::defaultBranch),
                              records::field("branches", &O::branches),
                              records::field("branchesComplete", &O::branchesComplete),
                              records::field("openPullRequests", &O::openPullRequests),
                              records::field("pullRequestsComplete", &O::pullRequestsComplete));
}

constexpr auto record_description(records::Tag<CreatedPullRequest>) {
  using C = CreatedPullRequest;
  return records::describe<C>(
      "CreatedPullRequest", records::field("number", &C::number), records::field("url", &C::url),
      records::field("created", &C::created), records::field("verified", &C::verified));
}

}  // namespace vellumark::hosting
