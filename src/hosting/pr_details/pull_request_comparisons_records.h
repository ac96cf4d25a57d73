#pragma once

// The JSON form of a pull request comparison, described once for the writer and the
// interface's types.

#include "hosting/pr_details/pull_request_comparisons.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<PullRequestComparison>) {
  using C = PullRequestComparison;
  return records::describe<C>("PullRequestComparison", records::field("repository", &C::repository),
                              records::field("number", &C::number),
                              records::field("behindBy", &C::behindBy),
                              records::field("unresolvedCommentCount", &C::unresolvedCommentCount));
}

}  // namespace vellumark::hosting
