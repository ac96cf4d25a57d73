#pragma once

// The JSON form of the merged pull requests, described once for the writer and the
// interface's types.

#include "hosting/pull_request_summary_records.h"
#include "hosting/pull_requests/merged_pull_requests_page.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<MergedCommitRecord>) {
  using C = MergedCommitRecord;
  using records::field;
  return records::describe<C>(
      "MergedCommitRecord", field("sha", &C::sha), field("mergedAt", &C::mergedAt),
      field("sourceRepository", &C::sourceRepository), field("repository", &C::repository));
}

// The summary's members are named through the derived record so that they are written at its
// own level, not as a nested object.
template <class Member>
constexpr auto merged_field(std::string_view key, Member MergedPullRequest::*member) {
  return records::field<MergedPullRequest, Member>(key, member);
}

constexpr auto record_description(records::Tag<MergedPullRequest>) {
  using M = MergedPullRequest;
  return records::describe<M>(
      "MergedPullRequest", merged_field<HostingProviderKind>("provider", &M::provider),
      merged_field<std::uint64_t>("number", &M::number),
      merged_field<std::string>("title", &M::title), merged_field<std::string>("state", &M::state),
      merged_field<bool>("draft", &M::draft), merged_field<std::string>("author", &M::author),
      merged_field<std::string>("branch", &M::branch),
      merged_field<std::string>("targetBranchName", &M::targetBranchName),
      merged_field<std::string>("headSha", &M::headSha),
      merged_field<std::string>("createdAt", &M::createdAt),
      merged_field<std::string>("url", &M::url),
      merged_field<MergedCommitRecord>("merged", &M::merged));
}

constexpr auto record_description(records::Tag<MergedPullRequestsPage>) {
  using P = MergedPullRequestsPage;
  using records::field;
  return records::describe<P>("MergedPullRequestsPage", field("pullRequests", &P::pullRequests),
                              field("complete", &P::complete), field("nextCursor", &P::nextCursor),
                              field("recordsComplete", &P::recordsComplete));
}

}  // namespace vellumark::hosting
