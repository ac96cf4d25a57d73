/*
 * Maps the text of a failed gh to a user message by looking for known phrases. Both classifiers
 * lower-case the text, build a table of pattern groups and return the message of the first group
 * with a hit, so the order of the groups decides when several fit. The workflow classifier tries
 * its own table first and falls back to the general one.
 */
#include "hosting/gh_failure_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "hosting/gh_child.h"
#include "hosting/github_host.h"

namespace vellumark::hosting {
namespace {

// The patterns are views of the constant arrays below, while the message is owned because some are
// formatted at run time.
struct PatternGroup {
  std::span<const std::string_view> patterns;
  std::string message;
};

bool contains_any(std::string_view text, std::span<const std::string_view> patterns) {
  return std::ranges::any_of(patterns, [&](std::string_view pattern) {
    return text.find(pattern) != std::string_view::npos;
  });
}

std::optional<std::string> first_hit(std::string_view text, std::span<const PatternGroup> groups) {
  for (const PatternGroup& group : groups) {
    if (contains_any(text, group.patterns)) return group.message;
  }
  return std::nullopt;
}

// Patterns must be written in lower case here and below, as the text searched has its ASCII
// letters lower-cased.
constexpr std::array<std::string_view, 4> kRejectedSignIn{
    "bad credentials", "http 401", "authentication failed", "requires authentication"};
constexpr std::array<std::string_view, 3> kRateLimit{"rate limit", "http 429", "secondary rate"};
constexpr std::array<std::string_view, 6> kUnreachable{
    "error connecting",  "check your internet connection",
    "could not resolve", "connection refused",
    "no such host",      "dial tcp"};
constexpr std::array<std::string_view, 4> kDenied{"saml", "sso", "http 403",
                                                  "resource not accessible"};
constexpr std::array<std::string_view, 1> kGraphql{"graphql"};

constexpr std::array<std::string_view, 3> kUnsupportedFlag{"unknown flag", "unknown shorthand flag",
                                                           "unknown command"};
constexpr std::array<std::string_view, 2> kRejectedRun{"http 422", "workflow_dispatch"};
constexpr std::array<std::string_view, 1> kConflict{"http 409"};
constexpr std::array<std::string_view, 1> kNotFound{"http 404"};
constexpr std::array<std::string_view, 1> kForbidden{"http 403"};

}  // namespace

std::string classify_gh_failure(std::string_view failure) {
  std::string text = failure_text_for_matching(failure);
  // Rate limit stands before denied access: "HTTP 403: API rate limit exceeded" contains patterns
  // of both and has to give the advice to wait. The graphql group comes last because
  // run_gh_graphql_query puts "GraphQL: " before the error texts, which would otherwise hide the
  // specific causes.
  const std::array<PatternGroup, 5> groups{{
      {kRejectedSignIn, fmt::format("GitHub authentication was rejected. Sign in again with `gh "
                                    "auth login -h {}`.",
                                    kGithubHost)},
      {kRateLimit, "GitHub rate limit reached. Retry after the limit resets."},
      {kUnreachable,
       fmt::format("GitHub CLI cannot reach {}. Check your network connection.", kGithubApiHost)},
      {kDenied,
       "GitHub denied access. Check GitHub CLI access to the organization and its SSO "
       "authorization."},
      {kGraphql,
       "GitHub rejected the pull request query. Check GitHub CLI compatibility in Settings > "
       "Tools."},
  }};
  if (auto message = first_hit(text, groups)) return *message;
  // Reached by an empty text too, since no pattern is found in it.
  return "GitHub CLI could not complete the pull request query. Check `gh auth status` and retry.";
}

std::string classify_gh_workflow_failure(std::string_view failure) {
  std::string text = failure_text_for_matching(failure);
  const std::array<PatternGroup, 5> groups{{
      {kUnsupportedFlag,
       "This GitHub CLI installation does not support the workflow command used by Vellumark. "
       "Update gh and retry."},
      {kRejectedRun,
       "GitHub rejected this run. Check that the workflow supports manual runs, the branch "
       "exists, and all required inputs are valid."},
      {kConflict, "GitHub could not cancel the run. It may already have finished."},
      {kNotFound,
       "GitHub could not find this workflow or branch. Check repository access and the selected "
       "ref."},
      {kForbidden,
       "GitHub denied workflow access. Check Actions write permission, organization policy, and "
       "SSO authorization."},
  }};
  if (auto message = first_hit(text, groups)) return *message;
  // Sign-in, rate limit and network causes have no group above, so "HTTP 401" gets its message
  // here.
  std::string general = classify_gh_failure(failure);
  // Finds the rejected-query and the fallback message by their wording; a change to that phrase in
  // classify_gh_failure must be made here too, or a workflow failure would be told as one of a
  // pull request query.
  if (general.find("pull request query") != std::string::npos) {
    return "GitHub CLI could not complete the workflow request. Check sign-in and access, then "
           "retry.";
  }
  return general;
}

}  // namespace vellumark::hosting
