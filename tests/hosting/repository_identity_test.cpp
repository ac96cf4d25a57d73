/*
 * Pins down what turns caller text into a GitHub request path: a repository must be exactly
 * owner/name, and a path value is escaped one byte at a time.
 */
#include "hosting/repository_identity.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

TEST(RepositoryIdentityTest, OnlyTwoPlainPartsMakeAGithubRepository) {
  const std::string refused = "Unsupported GitHub repository mapping.";
  const std::vector<std::string> good_names{
      "octo-org/hello_world.js", "a/b", "A.B/c-d_e", "..a/b..",
      "very-long-owner-name-that-goes-on-and-on-and-on/and-a-very-long-repository-name"};
  for (const std::string& good : good_names) {
    EXPECT_EQ(validate_github_repository(good), good);
  }
  // A part that is just "." or ".." is refused, while "..a/b.." above passes because its dots
  // belong to longer names.
  for (std::string_view bad :
       {"octo-org/hello/world", "octo-org/", "/hello", "./hello", "octo/..", "octo/.",
        "octo hello/x", "octo/hell\xC3\xB6", "", "octo", "octo//hello", "octo/hello ", "-/-x\t"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(validate_github_repository(bad), std::unexpected(refused));
  }
}

TEST(RepositoryIdentityTest, PathValuesArePercentEncodedByteByByte) {
  EXPECT_EQ(percent_encode_component("feature/x"), "feature%2Fx");
  EXPECT_EQ(percent_encode_component("owner:branch"), "owner%3Abranch");
  EXPECT_EQ(percent_encode_component("a~b_c.d-e"), "a~b_c.d-e");
  // The two UTF-8 bytes of one letter give two escapes, and a space becomes %20, not a plus sign.
  EXPECT_EQ(percent_encode_component("\xC3\xA9 &"), "%C3%A9%20%26");
}

}  // namespace
}  // namespace vellumark::hosting
