#include "text/url_redaction.h"

namespace vellumark::text {
namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The authority ends at the path, query or fragment, or at anything that cannot be in a URL.
bool ends_authority(char c) {
  return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
         c == '\'' || c == '"' || c == '`' || c == '<' || c == '>';
}

}  // namespace

std::string redact_url_credentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t search = 0;
  while (true) {
    std::size_t marker = text.find("://", search);
    if (marker == std::string_view::npos) break;
    std::size_t scheme_start = marker;
    while (scheme_start > 0 && is_scheme_char(text[scheme_start - 1])) --scheme_start;
    std::size_t authority = marker + 3;
    std::size_t end = authority;
    while (end < text.size() && !ends_authority(text[end])) ++end;
    std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    search = end > authority ? end : authority;
    if (scheme_start == marker || at == std::string_view::npos || at < authority) continue;
    out.append(text.substr(copied, authority - copied));
    out.append("***");
    copied = at;  // the "@" and the host stay
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace vellumark::text
