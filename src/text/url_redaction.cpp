#include "text/url_redaction.h"

#include <array>

namespace vellumark::text {
namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// A URL ends at anything that cannot be in one.
bool ends_url(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"' || c == '`' ||
         c == '<' || c == '>';
}

// The authority ends at the path, query or fragment, or where the URL ends.
bool ends_authority(char c) { return c == '/' || c == '?' || c == '#' || ends_url(c); }

bool secret_parameter(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 3> kSecretWords = {"token", "secret", "password"};
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// The query of a URL from `query` (just after "?") to its end, secret values masked.
std::string masked_query(std::string_view query) {
  std::string out;
  while (true) {
    std::size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && secret_parameter(pair.substr(0, equals))) {
      out.append(pair.substr(0, equals + 1)).append("***");
    } else {
      out.append(pair);
    }
    if (end == std::string_view::npos) break;
    out.push_back('&');
    query.remove_prefix(end + 1);
  }
  return out;
}

enum class UserInfo { Whole, PasswordOnly };

std::string redact(std::string_view text, UserInfo user_info) {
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
    std::size_t url_end = end;
    while (url_end < text.size() && !ends_url(text[url_end])) ++url_end;
    search = url_end > authority ? url_end : authority;
    if (scheme_start == marker) continue;
    std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string_view::npos && at >= authority) {
      out.append(text.substr(copied, authority - copied));
      std::string_view info = text.substr(authority, at - authority);
      std::size_t colon = info.find(':');
      if (user_info == UserInfo::Whole) {
        out.append("***");
      } else if (colon != std::string_view::npos) {
        out.append(info.substr(0, colon + 1)).append("***");
      } else {
        out.append(info);
      }
      copied = at;  // the "@" and the host stay
    }
    std::size_t question = text.find('?', end);
    if (question != std::string_view::npos && question < url_end) {
      std::size_t query_end = text.find('#', question);
      if (query_end == std::string_view::npos || query_end > url_end) query_end = url_end;
      out.append(text.substr(copied, question + 1 - copied));
      out.append(masked_query(text.substr(question + 1, query_end - question - 1)));
      copied = query_end;
    }
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string redact_url_credentials(std::string_view text) { return redact(text, UserInfo::Whole); }

std::string mask_url_password(std::string_view url) { return redact(url, UserInfo::PasswordOnly); }

}  // namespace vellumark::text
