#pragma once

#include <string>
#include <vector>

namespace vellumark::hosting {

// One reviewer of a pull request: a user's or bot's login or a team's slug, with the verdict of
// their latest opinionated review, or "PENDING" while a review is requested of them.
struct PullRequestReviewer {
  std::string name;
  std::string verdict;
  bool operator==(const PullRequestReviewer&) const = default;
};

// The verdict of each reviewer name, filled from GitHub's review lists in their fixed order.
class ReviewerVerdicts {
 public:
  // A later verdict for the same name replaces the earlier one.
  void replace(std::string name, std::string verdict);
  // Only a name not yet known is entered.
  void insert_if_absent(std::string name, std::string verdict);
  // Sorted by the lower-case form of the name (full Unicode lower-casing), compared byte by
  // byte; names whose lower-case forms are equal keep their entry order.
  std::vector<PullRequestReviewer> sorted() &&;

 private:
  std::vector<PullRequestReviewer> entries_;
};

}  // namespace vellumark::hosting
