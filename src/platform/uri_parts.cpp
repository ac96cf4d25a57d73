/*
 * Splits a URI text into UriParts through GLib and writes such parts back as text. Both parsers
 * share one helper and differ only in their flags. The writer uses the web flags again, so
 * percent-escapes in the parts are not encoded a second time.
 */
#include "platform/uri_parts.h"

#include <glib.h>

#include <memory>

namespace vellumark::platform {
namespace {

using OwnedUri = std::unique_ptr<GUri, void (*)(GUri*)>;

// Without the password flag GLib leaves "user:pw" whole in the user part; with it the two come
// apart.
constexpr auto kWebFlags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD |
                                                  G_URI_FLAGS_SCHEME_NORMALIZE);

std::optional<std::string> part(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

std::optional<UriParts> parse_with(const std::string& text, GUriFlags flags) {
  OwnedUri uri(g_uri_parse(text.c_str(), flags, nullptr), g_uri_unref);
  if (!uri) return std::nullopt;
  UriParts parts;
  parts.scheme = g_uri_get_scheme(uri.get());
  parts.user = part(g_uri_get_user(uri.get()));
  parts.password = part(g_uri_get_password(uri.get()));
  parts.host = part(g_uri_get_host(uri.get()));
  parts.port = g_uri_get_port(uri.get());
  parts.path = g_uri_get_path(uri.get());
  parts.query = part(g_uri_get_query(uri.get()));
  parts.fragment = part(g_uri_get_fragment(uri.get()));
  return parts;
}

const char* text_or_null(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

std::optional<UriParts> parse_encoded_uri(const std::string& text) {
  return parse_with(text, G_URI_FLAGS_ENCODED);
}

std::optional<UriParts> parse_web_uri(const std::string& text) {
  return parse_with(text, kWebFlags);
}

std::string web_uri_text(const UriParts& parts) {
  OwnedUri built(
      g_uri_build(kWebFlags, parts.scheme.c_str(), nullptr, text_or_null(parts.host), parts.port,
                  parts.path.c_str(), text_or_null(parts.query), text_or_null(parts.fragment)),
      g_uri_unref);
  // GLib allocates this string, so it is copied and then given back with g_free.
  char* written = g_uri_to_string(built.get());
  std::string text(written);
  g_free(written);
  return text;
}

}  // namespace vellumark::platform
