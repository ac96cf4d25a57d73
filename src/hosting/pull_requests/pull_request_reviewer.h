#pragma once

#include <string>

#include "records/record_fields.h"

namespace vellumark::hosting {

// One reviewer of a pull request (a user's or bot's login, or a team's slug) with the verdict
// of their latest review as GitHub spells it; a requested review is "PENDING".
struct PullRequestReviewer {
  std::string name;
  std::string verdict;

  friend bool operator==(const PullRequestReviewer&, const PullRequestReviewer&) = default;
};

constexpr auto record_description(records::Tag<PullRequestReviewer>) {
  using R = PullRequestReviewer;
  return records::describe<R>("PullRequestReviewer", records::field("name", &R::name),
                              records::field("verdict", &R::verdict));
}

}  // namespace vellumark::hosting
