#pragma once

// URIs taken apart and put together by GLib's parser, which follows the URI standard.

#include <optional>
#include <string>

namespace vellumark::platform {

struct UriParts {
  std::string scheme;
  // None where the URI has no such part.
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<std::string> host;
  int port = -1;  // -1: none given (or the scheme's default, read as a web address)
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// An absolute URI with its percent-escapes kept as written, the user information whole in
// `user`; none when it is not one.
std::optional<UriParts> parse_encoded_uri(const std::string& text);

// The same read as a web address: a password apart from the user, the scheme lower-cased and
// its default port dropped.
std::optional<UriParts> parse_web_uri(const std::string& text);
// The scheme, host, port, path, query and fragment of such a reading written out again (no
// user information).
std::string web_uri_text(const UriParts& parts);

}  // namespace vellumark::platform
