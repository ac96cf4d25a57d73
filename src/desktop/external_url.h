#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

struct ExternalUrl {
  std::string scheme;
  std::string host;
  // The normalised text that is opened (host in lower case), not the text as received.
  std::string text;
};

// A web address that may leave the application: 1 to 4,096 bytes, no control character, http
// or https with a host and without a user name or password.
std::optional<ExternalUrl> parse_external_url(std::string_view text);

// An https address of github.com or gitlab.com themselves (no subdomain).
bool is_hosting_url(const ExternalUrl& url);

}  // namespace vellumark
