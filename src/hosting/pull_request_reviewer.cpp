/*
 * Collects one verdict per reviewer name and hands the list over in name order. Names are matched
 * exactly on entry, so "Ann" and "ann" stay two entries; lower-casing serves only the final sort.
 */
#include "hosting/pull_request_reviewer.h"

#include <algorithm>
#include <utility>

#include "reference_filter/reference_filter.h"

namespace vellumark::hosting {

void ReviewerVerdicts::replace(std::string name, std::string verdict) {
  auto known = std::ranges::find(entries_, name, &PullRequestReviewer::name);
  if (known != entries_.end()) {
    known->verdict = std::move(verdict);
    return;
  }
  entries_.push_back({std::move(name), std::move(verdict)});
}

void ReviewerVerdicts::insert_if_absent(std::string name, std::string verdict) {
  if (std::ranges::find(entries_, name, &PullRequestReviewer::name) != entries_.end()) return;
  entries_.push_back({std::move(name), std::move(verdict)});
}

std::vector<PullRequestReviewer> ReviewerVerdicts::sorted() && {
  std::vector<std::pair<std::string, PullRequestReviewer>> keyed;
  keyed.reserve(entries_.size());
  for (PullRequestReviewer& entry : entries_) {
    // The key is a string of its own, made before emplace_back moves the entry; std::move by
    // itself is only a cast, so the name is still whole when it is read.
    keyed.emplace_back(lowercase_reference_text(entry.name), std::move(entry));
  }
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, PullRequestReviewer>::first);
  std::vector<PullRequestReviewer> reviewers;
  reviewers.reserve(keyed.size());
  for (auto& [key, reviewer] : keyed) reviewers.push_back(std::move(reviewer));
  return reviewers;
}

}  // namespace vellumark::hosting
