#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/merged_pull_requests_page.h"

namespace vellumark::hosting {

// One answer of merged pull requests, checked against the requested repository: the records in
// node order, GitHub's end cursor when it reports a further page, and whether every node became
// a record (a node whose last commit is not its head, or without a merge commit, is dropped).
struct MergedPullRequestPage {
  std::vector<MergedPullRequest> records;
  std::optional<std::string> next_cursor;
  bool records_complete = true;
};

// The query of the most recently updated merged pull requests, 100 a page.
std::string build_merged_markers_query(std::string_view owner, std::string_view name,
                                       const std::optional<std::string>& cursor);
// The search of the pull requests merged in the window, 50 a page, oldest creation first.
std::string build_merged_update_query(std::string_view repository, std::string_view since,
                                      std::string_view until,
                                      const std::optional<std::string>& cursor);

// A commit id of 40 or 64 hexadecimal digits, in lower case.
GhResult<std::string> require_merged_commit_id(const nlohmann::json& object, std::string_view key);

GhResult<MergedPullRequestPage> parse_merged_pull_requests_page(const nlohmann::json& answer,
                                                                std::string_view repository);
GhResult<MergedPullRequestPage> parse_merged_update_page(const nlohmann::json& answer,
                                                         std::string_view repository);

}  // namespace vellumark::hosting
