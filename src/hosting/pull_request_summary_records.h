#pragma once

// The JSON form of a pull request of a REST listing, described once for the writer and the
// interface's types.

#include "hosting/pull_request_summary.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto enum_description(records::Tag<HostingProviderKind>) {
  return records::describe_enum("HostingProviderKind", hosting_provider_kind_name,
                                HostingProviderKind::github);
}

constexpr auto record_description(records::Tag<HostingPullRequestSummary>) {
  using S = HostingPullRequestSummary;
  return records::describe<S>(
      "HostingPullRequestSummary", records::field("provider", &S::provider),
      records::field("number", &S::number), records::field("title", &S::title),
      records::field("state", &S::state), records::field("draft", &S::draft),
      records::field("author", &S::author), records::field("branch", &S::branch),
      records::field("targetBranchName", &S::targetBranchName),
      records::field("headSha", &S::headSha), records::field("createdAt", &S::createdAt),
      records::field("url", &S::url));
}

}  // namespace vellumark::hosting
