#include "text/url_redaction.h"

#include <array>

#include "text/ascii_case.h"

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
  static constexpr std::array<std::string_view, 7> kSecretWords = {
      "token", "auth", "key", "secret", "password", "signature", "credential"};
  std::string lower = ascii_lowercase(name);
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// Query or fragment parameters ("a=1&b=2"), secret values masked.
std::string masked_parameters(std::string_view parameters) {
  std::string out;
  while (true) {
    std::size_t end = parameters.find('&');
    std::string_view pair = parameters.substr(0, end);
    std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && secret_parameter(pair.substr(0, equals))) {
      out.append(pair.substr(0, equals + 1)).append("***");
    } else {
      out.append(pair);
    }
    if (end == std::string_view::npos) break;
    out.push_back('&');
    parameters.remove_prefix(end + 1);
  }
  return out;
}

// The user part of these schemes names the account ssh logs in as.
bool user_is_login_name(std::string_view scheme) {
  return equals_ignoring_ascii_case(scheme, "ssh") ||
         equals_ignoring_ascii_case(scheme, "git+ssh") ||
         equals_ignoring_ascii_case(scheme, "ssh+git");
}

enum class UserInfo { Whole, ShownPart };

// The user-info as it is written out: all of it masked for logs; for the window, the password
// alone when there is one, the lone user part unless it is a login name.
std::string masked_user_info(std::string_view scheme, std::string_view info, UserInfo mode) {
  if (mode == UserInfo::Whole) return "***";
  std::size_t colon = info.find(':');
  if (colon != std::string_view::npos) return std::string(info.substr(0, colon + 1)) + "***";
  if (user_is_login_name(scheme)) return std::string(info);
  return "***";
}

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
    std::string_view scheme = text.substr(scheme_start, marker - scheme_start);
    std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string_view::npos && at >= authority) {
      out.append(text.substr(copied, authority - copied));
      out.append(masked_user_info(scheme, text.substr(authority, at - authority), user_info));
      copied = at;  // the "@" and the host stay
    }
    // The query, then the fragment, each up to what ends it.
    std::size_t fragment = text.find('#', end);
    if (fragment >= url_end) fragment = url_end;
    std::size_t query = text.find('?', end);
    if (query < fragment) {
      out.append(text.substr(copied, query + 1 - copied));
      out.append(masked_parameters(text.substr(query + 1, fragment - query - 1)));
      copied = fragment;
    }
    if (fragment < url_end) {
      out.append(text.substr(copied, fragment + 1 - copied));
      out.append(masked_parameters(text.substr(fragment + 1, url_end - fragment - 1)));
      copied = url_end;
    }
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string redact_url_credentials(std::string_view text) { return redact(text, UserInfo::Whole); }

std::string mask_url_password(std::string_view url) { return redact(url, UserInfo::ShownPart); }

}  // namespace vellumark::text
