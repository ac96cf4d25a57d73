/*
 * Feeds raw failure text from the GitHub CLI to two classifiers and compares the messages meant
 * for the user. Both look for known phrases in a fixed order and fall back to a general text; they
 * share some answers and differ where a workflow request needs its own advice.
 */
#include "hosting/gh_failure_messages.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

const std::string kSignIn =
    "GitHub authentication was rejected. Sign in again with `gh auth login -h github.com`.";
const std::string kRate = "GitHub rate limit reached. Retry after the limit resets.";
const std::string kNetwork =
    "GitHub CLI cannot reach api.github.com. Check your network connection.";
const std::string kDenied =
    "GitHub denied access. Check GitHub CLI access to the organization and its SSO authorization.";
// Expected from the general classifier alone: the same GraphQL failure is no known case for
// workflows and gets their fallback.
const std::string kQuery =
    "GitHub rejected the pull request query. Check GitHub CLI compatibility in Settings > Tools.";
const std::string kGeneral =
    "GitHub CLI could not complete the pull request query. Check `gh auth status` and retry.";
const std::string kWorkflowGeneral =
    "GitHub CLI could not complete the workflow request. Check sign-in and access, then retry.";

// One failure text with the answer expected from each classifier.
struct Case {
  std::string failure;
  std::string general;
  std::string workflow;
};

TEST(GhFailureMessagesTest, FailureTextsAreClassifiedByTheFirstGroupThatMatches) {
  // Order matters in the row holding both "401" and "Rate Limit": sign-in is tested first and
  // wins, and letter case is ignored. The last two rows sit on the size limit: "http 401" has 8
  // bytes, so after 16,376 spaces it ends exactly at byte 16,384 and is found, while after 16,384
  // spaces it is not seen.
  const std::vector<Case> cases{
      {"HTTP 401: Bad credentials", kSignIn, kSignIn},
      {"Http 401 and also a Rate Limit", kSignIn, kSignIn},
      {"API rate limit exceeded", kRate, kRate},
      {"error connecting to api.github.com", kNetwork, kNetwork},
      {"dial tcp: lookup api.github.com: no such host", kNetwork, kNetwork},
      {"HTTP 403: Resource not accessible by integration", kDenied,
       "GitHub denied workflow access. Check Actions write permission, organization policy, and "
       "SSO authorization."},
      {"SAML enforcement", kDenied, kDenied},
      {"GraphQL: A B", kQuery, kWorkflowGeneral},
      {"", kGeneral, kWorkflowGeneral},
      {"unknown shorthand flag: 'x' in -x", kGeneral,
       "This GitHub CLI installation does not support the workflow command used by Vellumark. "
       "Update gh and retry."},
      {"HTTP 422: Workflow does not have 'workflow_dispatch' trigger", kGeneral,
       "GitHub rejected this run. Check that the workflow supports manual runs, the branch "
       "exists, and all required inputs are valid."},
      {"HTTP 409: Cannot cancel a workflow run that is completed.", kGeneral,
       "GitHub could not cancel the run. It may already have finished."},
      {"HTTP 404: Not Found", kGeneral,
       "GitHub could not find this workflow or branch. Check repository access and the selected "
       "ref."},
      // Only the first 16,384 bytes are looked at.
      {std::string(16'384, ' ') + "http 401", kGeneral, kWorkflowGeneral},
      {std::string(16'376, ' ') + "http 401", kSignIn, kSignIn},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters so that the padded rows do not flood a failure report.
    SCOPED_TRACE(c.failure.substr(0, 80));
    EXPECT_EQ(classify_gh_failure(c.failure), c.general);
    EXPECT_EQ(classify_gh_workflow_failure(c.failure), c.workflow);
  }
}

}  // namespace
}  // namespace vellumark::hosting
