#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/pull_requests/pull_request_reviewer.h"

namespace vellumark::hosting {

// "PENDING", "APPROVED", "COMMENTED", "DISMISSED" or "CHANGES_REQUESTED".
bool is_review_verdict(std::string_view state);

// Each reviewer's verdict, gathered from several of GitHub's lists in turn.
class ReviewerVerdicts {
 public:
  void replace(std::string name, std::string verdict);
  void insert_if_absent(std::string name, std::string_view verdict);

  // By the full Unicode lower-case form of the name, byte by byte, a shorter prefix first.
  std::vector<PullRequestReviewer> sorted() &&;

 private:
  std::map<std::string, std::string> verdicts_;
};

}  // namespace vellumark::hosting
