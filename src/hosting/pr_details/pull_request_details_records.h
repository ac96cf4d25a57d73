/*
 * Gives the details, their review threads and the threads' comments a named list of JSON fields,
 * held as constexpr descriptions. The tag parameter carries no data; its type alone selects the
 * overload. The descriptions nest as the structs do, from details through threads to comments.
 */
#pragma once

// The JSON form of a pull request's details, described once for the writer and the
// interface's types.

#include "hosting/pr_details/pull_request_details.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

// The url is the one that passed the prefix check when the answer was parsed.
constexpr auto record_description(records::Tag<ReviewComment>) {
  using C = ReviewComment;
  return records::describe<C>("ReviewComment", records::field("author", &C::author),
                              records::field("body", &C::body), records::field("url", &C::url));
}

// An empty line means GitHub placed the thread on no current line.
constexpr auto record_description(records::Tag<ReviewThread>) {
  using T = ReviewThread;
  return records::describe<T>(
      "ReviewThread", records::field("id", &T::id), records::field("path", &T::path),
      records::field("line", &T::line), records::field("outdated", &T::outdated),
      records::field("side", &T::side), records::field("comments", &T::comments),
      records::field("complete", &T::complete));
}

// A member added to the struct stays out of the description until it is listed here too.
constexpr auto record_description(records::Tag<PullRequestDetails>) {
  using D = PullRequestDetails;
  return records::describe<D>(
      "PullRequestDetails", records::field("title", &D::title), records::field("body", &D::body),
      records::field("headSha", &D::headSha), records::field("headBranch", &D::headBranch),
      records::field("baseBranch", &D::baseBranch), records::field("state", &D::state),
      records::field("draft", &D::draft), records::field("checks", &D::checks),
      records::field("mergeable", &D::mergeable),
      records::field("reviewDecision", &D::reviewDecision),
      records::field("updatedSinceReview", &D::updatedSinceReview),
      records::field("lastReviewAt", &D::lastReviewAt), records::field("behindBy", &D::behindBy),
      records::field("reviewers", &D::reviewers),
      records::field("reviewersComplete", &D::reviewersComplete),
      records::field("threads", &D::threads),
      records::field("threadsComplete", &D::threadsComplete));
}

}  // namespace vellumark::hosting
