/*
 * Keeps one verdict per reviewer name and gives them back in a case-blind order. Names are matched
 * byte for byte, so spellings that differ in case stay separate entries. A caller decides which
 * source wins by the method it picks: replace lets the later verdict stand, insert_if_absent the
 * earlier.
 */
#include "hosting/pull_requests/reviewer_verdicts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/unicode_properties.h"

namespace vellumark::hosting {

bool is_review_verdict(std::string_view state) {
  constexpr std::array<std::string_view, 5> kVerdicts{"PENDING", "APPROVED", "COMMENTED",
                                                      "DISMISSED", "CHANGES_REQUESTED"};
  return std::find(kVerdicts.begin(), kVerdicts.end(), state) != kVerdicts.end();
}

void ReviewerVerdicts::replace(std::string name, std::string verdict) {
  verdicts_.insert_or_assign(std::move(name), std::move(verdict));
}

void ReviewerVerdicts::insert_if_absent(std::string name, std::string_view verdict) {
  verdicts_.try_emplace(std::move(name), verdict);
}

std::vector<PullRequestReviewer> ReviewerVerdicts::sorted() && {
  std::vector<std::pair<std::string, PullRequestReviewer>> keyed;
  keyed.reserve(verdicts_.size());
  for (auto& [name, verdict] : verdicts_) {
    // The key serves only for comparing; the reviewer keeps the spelling it was stored under.
    std::string key = text::unicode_lowercase(name);
    keyed.emplace_back(std::move(key), PullRequestReviewer{name, std::move(verdict)});
  }
  // Equal keys keep the map's byte order: "Bob" stays before "bob".
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PullRequestReviewer> reviewers;
  reviewers.reserve(keyed.size());
  for (auto& [key, reviewer] : keyed) reviewers.push_back(std::move(reviewer));
  return reviewers;
}

}  // namespace vellumark::hosting
