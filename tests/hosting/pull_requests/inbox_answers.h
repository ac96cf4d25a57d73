/*
 * Gives the inbox tests a valid GraphQL answer that they can send as it is or spoil in one place.
 * Nodes are collected in a `RoleAnswer` for each role, and `inbox_answer` puts these next to the
 * viewer under `data`.
 */
#pragma once

// GitHub's answers to the inbox search, built by the tests: one pull request node with every
// member the reader uses, and the whole answer around the nodes of each role.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::testing {

// Repository and number also form the address. Nodes otherwise differ in their update time alone,
// so a test that must tell two of them apart has to change a member itself.
inline nlohmann::json pull_request_node(const std::string& repository, std::uint64_t number,
                                        const std::string& updated_at = "2026-01-02T03:04:05Z") {
  using nlohmann::json;
  // Nested lists of pairs become JSON objects here, so an empty list has to be written as
  // `json::array()`; empty braces would give null.
  return json{
      {"number", number},
      {"title", "Fix the parser"},
      {"bodyText", "Body <b>text</b>"},
      {"url", "https://github.com/" + repository + "/pull/" + std::to_string(number)},
      {"state", "OPEN"},
      {"isDraft", false},
      {"closingIssuesReferences", {{"totalCount", 2}}},
      {"createdAt", "2026-01-01T00:00:00Z"},
      {"updatedAt", updated_at},
      {"closedAt", nullptr},
      {"additions", 10},
      {"deletions", 3},
      {"author", {{"login", "mona"}}},
      {"repository", {{"nameWithOwner", repository}}},
      {"statusCheckRollup", {{"state", "SUCCESS"}}},
      {"mergeable", "MERGEABLE"},
      {"baseRefName", "main"},
      {"headRefOid", "1111111111111111111111111111111111111111"},
      {"reviewDecision", "REVIEW_REQUIRED"},
      {"reviews", {{"nodes", json::array()}}},
      {"latestOpinionatedReviews",
       {{"nodes", json::array()}, {"pageInfo", {{"hasNextPage", false}}}}},
      {"latestReviews", {{"nodes", json::array()}, {"pageInfo", {{"hasNextPage", false}}}}},
      {"reviewRequests", {{"nodes", json::array()}, {"pageInfo", {{"hasNextPage", false}}}}},
      {"labels", {{"nodes", json::array()}}},
      {"assignees", {{"nodes", json::array()}}},
  };
}

// A default value stands for a role without results whose last page has been reached.
struct RoleAnswer {
  std::vector<nlohmann::json> nodes{};
  std::optional<std::string> end_cursor{};  // a further page when present
};

// A role that is not in the map is left out of the answer altogether, which is right when the
// query did not search it and a defect when it did.
inline nlohmann::json inbox_answer(const std::string& viewer,
                                   const std::vector<std::string>& organizations,
                                   const std::map<std::string, RoleAnswer>& roles) {
  using nlohmann::json;
  json organization_nodes = json::array();
  for (const std::string& login : organizations) organization_nodes.push_back({{"login", login}});
  json data{{"viewer",
             {{"login", viewer},
              {"organizations",
               {{"nodes", organization_nodes}, {"pageInfo", {{"hasNextPage", false}}}}}}}};
  for (const auto& [role, answer] : roles) {
    // Both members follow from the cursor: with "A1" there is a next page and "A1" as its cursor,
    // without one `hasNextPage` is false and `endCursor` null.
    json page_info{{"hasNextPage", answer.end_cursor.has_value()},
                   {"endCursor", answer.end_cursor ? json(*answer.end_cursor) : json(nullptr)}};
    data[role] = json{{"nodes", answer.nodes}, {"pageInfo", page_info}};
  }
  return json{{"data", data}};
}

}  // namespace vellumark::testing
