#pragma once

// The JSON form of a pull request's reviewer, shared by the inbox's list items and the details.

#include "hosting/pull_request_reviewer.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<PullRequestReviewer>) {
  using R = PullRequestReviewer;
  return records::describe<R>("PullRequestReviewer", records::field("name", &R::name),
                              records::field("verdict", &R::verdict));
}

}  // namespace vellumark::hosting
