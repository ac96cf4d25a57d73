#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/external_url.h"

namespace vellumark {
namespace {

TEST(ExternalUrl, OnlyPlainWebAddressesLeaveTheApplication) {
  struct Case {
    std::string text;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
      {"HTTPS://Example.COM/Path", "https://example.com/Path"},
      {"http://example.com:8080/x", "http://example.com:8080/x"},
      {"https://user@example.com/", std::nullopt},
      {"https://user:secret@example.com/", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"https://exa\tmple.com/", std::nullopt},
      {"https://example.com/\n", std::nullopt},
      {"https://example.com/\xC2\x85", std::nullopt},
      {"", std::nullopt},
      {"https:///path-only", std::nullopt},
      {"https://example.com/" + std::string(4096 - 20, 'a'),
       "https://example.com/" + std::string(4096 - 20, 'a')},
      {"https://example.com/" + std::string(4097 - 20, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto url = parse_external_url(c.text);
    EXPECT_EQ(url ? std::optional(url->text) : std::nullopt, c.opened);
  }
}

TEST(ExternalUrl, HostingLinksAreHttpsToGithubOrGitlabThemselves) {
  struct Case {
    const char* text;
    bool hosting;
  };
  const Case cases[] = {
      {"https://github.com/owner/repo/pull/1", true}, {"https://GitLab.com/group/project", true},
      {"http://github.com/owner/repo", false},        {"https://gist.github.com/owner", false},
      {"https://github.com.example.org/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parse_external_url(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(is_hosting_url(*url), c.hosting);
  }
}

}  // namespace
}  // namespace vellumark
