/*
 * Checks the guards in front of hosting requests: the provider name, the repository name, and the
 * run and job ids. Each returns a value or a fixed error text.
 */
#include "hosting/hosting_provider.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

TEST(HostingProviderTest, OnlyTheExactGithubSpellingHasAProvider) {
  EXPECT_TRUE(resolve_hosting_provider("github").has_value());
  EXPECT_EQ(resolve_hosting_provider("gitlab").error(), "GitLab API access is not available yet.");
  // The name is compared exactly, without folding case or trimming, so even "github " with a
  // trailing space is refused.
  for (std::string_view provider : {"GitHub", "Github", "github ", "", "GitLab", "bitbucket"}) {
    SCOPED_TRACE(provider);
    EXPECT_EQ(resolve_hosting_provider(provider).error(), "Unsupported hosting provider.");
  }
}

TEST(HostingProviderTest, TheProviderIsCheckedBeforeTheRepository) {
  // Both parts are invalid here, and the provider's error is the one reported.
  EXPECT_EQ(provider_request("gitlab", "a/b/c").error(), "GitLab API access is not available yet.");
  EXPECT_EQ(provider_request("github", "a/b/c").error(), "Unsupported GitHub repository mapping.");
  auto request = provider_request("github", "octo/hello");
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(request->repository, "octo/hello");
}

TEST(HostingProviderTest, ZeroNamesNoRunAndNoJob) {
  EXPECT_EQ(check_run_id(0), std::unexpected(std::string("Unsupported workflow run ID.")));
  EXPECT_TRUE(check_run_id(1).has_value());
  const std::string ids = "Unsupported workflow run or job ID.";
  // Either id being zero is enough to fail, with one text for both. The upper end is open: 2^64 −
  // 1 passes.
  EXPECT_EQ(check_run_and_job_ids(0, 1), std::unexpected(ids));
  EXPECT_EQ(check_run_and_job_ids(1, 0), std::unexpected(ids));
  EXPECT_TRUE(check_run_and_job_ids(1, 18446744073709551615ULL).has_value());
}

}  // namespace
}  // namespace vellumark::hosting
