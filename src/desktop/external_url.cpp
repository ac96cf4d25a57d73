/*
 * Decides whether a text is a web address that may be opened, and returns it rebuilt from its
 * parsed parts.
 */
#include "desktop/external_url.h"

#include "platform/uri_parts.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::size_t kLongestUrl = 4096;

}  // namespace

std::optional<ExternalUrl> parse_external_url(std::string_view text) {
  // The length is counted in bytes, and these checks run before the parser sees the text.
  if (text.empty() || text.size() > kLongestUrl || !text::is_valid_utf8(text) ||
      text::has_control_character(text)) {
    return std::nullopt;
  }
  std::optional<platform::UriParts> uri = platform::parse_web_uri(std::string(text));
  if (!uri) return std::nullopt;
  std::string scheme = text::ascii_lowercase(uri->scheme);
  if ((scheme != "http" && scheme != "https") || !uri->host || uri->host->empty() || uri->user ||
      uri->password) {
    return std::nullopt;
  }
  uri->scheme = scheme;
  uri->host = text::ascii_lowercase(*uri->host);
  return ExternalUrl{scheme, *uri->host, platform::web_uri_text(*uri)};
}

bool is_hosting_url(const ExternalUrl& url) {
  return url.scheme == "https" && (url.host == "github.com" || url.host == "gitlab.com");
}

}  // namespace vellumark
