/*
 * Fills an address template with percent-encoded values, and cuts an address down to its scheme
 * and host part.
 */
#include "platform/update/endpoint_url.h"

#include <fmt/format.h>

namespace vellumark::platform::update {
namespace {

// Works byte by byte: "1.0+a b" becomes "1.0%2Ba%20b", and a two-byte UTF-8 letter becomes two
// escapes. Braces are escaped too, so a value cannot bring in a placeholder for a later
// replacement.
std::string percent_encoded(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view name, const std::string& value) {
  for (std::size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

}  // namespace

std::string expand_endpoint(std::string_view endpoint_template, std::string_view current_version,
                            std::string_view target, std::string_view arch) {
  std::string url(endpoint_template);
  replace_all(url, "{{current_version}}", percent_encoded(current_version));
  replace_all(url, "{{target}}", percent_encoded(target));
  replace_all(url, "{{arch}}", percent_encoded(arch));
  return url;
}

std::string origin_of(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::size_t end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

}  // namespace vellumark::platform::update
