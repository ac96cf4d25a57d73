#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/pull_request_reviewer.h"

namespace vellumark::hosting {

struct ReviewComment {
  std::string author;
  std::string body;
  std::string url;
  bool operator==(const ReviewComment&) const = default;
};

// One unresolved review thread with its first 20 comments.
struct ReviewThread {
  std::string id;
  std::string path;
  std::optional<std::uint64_t> line;
  bool outdated = false;
  std::string side;
  std::vector<ReviewComment> comments;
  bool complete = false;
  bool operator==(const ReviewThread&) const = default;
};

// What the details pane shows of one pull request.
struct PullRequestDetails {
  std::string title;
  std::string body;
  std::string headSha;
  std::string headBranch;
  std::string baseBranch;
  std::string state;
  bool draft = false;
  std::optional<std::string> checks;
  std::string mergeable;
  std::optional<std::string> reviewDecision;
  std::optional<bool> updatedSinceReview;
  std::optional<std::string> lastReviewAt;
  std::optional<std::uint64_t> behindBy;
  std::vector<PullRequestReviewer> reviewers;
  bool reviewersComplete = false;
  std::vector<ReviewThread> threads;
  bool threadsComplete = false;
};

// The one GraphQL document of the details; the behind count is asked for the head the
// interface knows, not the current one.
std::string build_pull_request_details_query(std::string_view repository, std::uint64_t number,
                                             std::string_view head_sha);

// Validates the whole answer against what was asked; the first failing check is the result.
GhResult<PullRequestDetails> parse_pull_request_details(const nlohmann::json& answer,
                                                        std::string_view repository,
                                                        std::uint64_t number,
                                                        std::string_view head_sha);

// Locates gh, runs the query (60 seconds), parses it and records the gh_pr_details evidence.
GhResult<PullRequestDetails> query_hosting_pr_details_work(const std::string& repository,
                                                           std::uint64_t number,
                                                           const std::string& head_sha);

}  // namespace vellumark::hosting
