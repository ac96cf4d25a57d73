#include "commands/desktop/external_url.h"

#include <glib.h>

#include <memory>

#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Counted in bytes: a text of 4096 passes, one of 4097 is refused.
constexpr std::size_t kLongestUrl = 4096;

}  // namespace

std::optional<ExternalUrl> parse_external_url(std::string_view text) {
  if (text.empty() || text.size() > kLongestUrl || !text::is_valid_utf8(text) ||
      text::has_control_character(text)) {
    return std::nullopt;
  }
  // g_uri_parse needs a terminated string, which a string_view does not promise.
  std::string owned(text);
  // G_URI_FLAGS_ENCODED keeps percent escapes as written, so "%2F" in a path is not turned into a
  // separator by the rebuild.
  auto flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD |
                                      G_URI_FLAGS_SCHEME_NORMALIZE);
  std::unique_ptr<GUri, void (*)(GUri*)> uri(g_uri_parse(owned.c_str(), flags, nullptr),
                                             g_uri_unref);
  if (!uri) return std::nullopt;
  std::string scheme = text::ascii_lowercase(g_uri_get_scheme(uri.get()));
  const char* host = g_uri_get_host(uri.get());
  if ((scheme != "http" && scheme != "https") || host == nullptr || host[0] == '\0' ||
      g_uri_get_user(uri.get()) != nullptr || g_uri_get_password(uri.get()) != nullptr) {
    return std::nullopt;
  }
  std::string lower_host = text::ascii_lowercase(host);
  std::unique_ptr<GUri, void (*)(GUri*)> normal(
      g_uri_build(flags, scheme.c_str(), nullptr, lower_host.c_str(), g_uri_get_port(uri.get()),
                  g_uri_get_path(uri.get()), g_uri_get_query(uri.get()),
                  g_uri_get_fragment(uri.get())),
      g_uri_unref);
  char* serialised = g_uri_to_string(normal.get());
  ExternalUrl url{scheme, lower_host, serialised};
  g_free(serialised);
  return url;
}

bool is_hosting_url(const ExternalUrl& url) {
  return url.scheme == "https" && (url.host == "github.com" || url.host == "gitlab.com");
}

}  // namespace vellumark
