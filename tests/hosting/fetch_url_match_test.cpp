/*
 * Checks with one table of URLs which spellings of a remote count as the GitHub repository
 * octo-org/hello. Each row is passed to the matcher as a string and needs no network or Git. The
 * rows pair accepted forms with near misses in scheme, host, port and path.
 */
#include "hosting/fetch_url_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark::testing {
namespace {

TEST(FetchUrlMatch, OnlyTheRepositoryOnThePublicHostWithoutAPortMatches) {
  struct Case {
    std::string url;
    bool matches;
  };
  // Owner and name match in any letter case, and trailing slashes and repeated ".git" endings are
  // ignored. A longer name such as hello-world or an extra path segment such as /pulls must fail,
  // so a prefix comparison would not do. The host has to match as a whole, too.
  const std::vector<Case> cases{
      {"git@github.com:octo-org/hello.git", true},
      {"git@github.com:OCTO-ORG/Hello", true},
      {"git@github.com:octo-org/hello/", true},
      {"git@github.com:octo-org/hello.git.git", true},
      {"git@github.com:octo-org/hello.git/", true},
      {"git@github.com:octo-org/hello-world", false},
      {"git@github.com:/octo-org/hello", false},  // the shorthand keeps its slash
      {"git@GitHub.com:octo-org/hello", false},   // the shorthand prefix is exact
      {"git@example.com:octo-org/hello", false},
      {"https://github.com/octo-org/hello.git/", true},
      {"https://github.com:443/octo-org/hello", true},  // the default port is no port
      {"https://GitHub.COM/octo-org/hello", true},
      {"HTTPS://github.com/octo-org/hello", true},
      {"https://token@github.com/octo-org/hello", true},
      {"https://github.com//octo-org/hello", true},
      {"https://github.com:8443/octo-org/hello", false},
      {"https://github.com/octo-org/hello/pulls", false},
      {"https://github.com/octo-org/%68ello", false},  // the path is compared as written
      {"http://github.com/octo-org/hello", false},
      {"https://gitlab.com/octo-org/hello", false},
      {"https://github.com.evil.test/octo-org/hello", false},
      {"ssh://git@github.com/octo-org/hello.git", true},
      {"ssh://git@github.com:22/octo-org/hello.git", false},  // any port on ssh
      {"git://github.com/octo-org/hello", false},
      {"/srv/git/octo-org/hello.git", false},
      {"not a url", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosting::fetch_url_matches_github_repository(c.url, "octo-org/hello"), c.matches)
        << c.url;
  }
}

}  // namespace
}  // namespace vellumark::testing
