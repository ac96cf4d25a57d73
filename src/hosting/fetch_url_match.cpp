#include "hosting/fetch_url_match.h"

#include <optional>
#include <string>

#include "hosting/github_host.h"
#include "platform/uri_parts.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
namespace {

constexpr int kHttpsDefaultPort = 443;

// GLib decodes percent-encoded unreserved characters of a path; a browser's parser keeps them,
// so a path written with "%" names no repository.
bool written_path_has_percent(std::string_view url) {
  const std::size_t authority = url.find("://");
  if (authority == std::string_view::npos) return false;
  std::string_view rest = url.substr(authority + 3);
  const std::size_t path = rest.find('/');
  if (path == std::string_view::npos) return false;
  rest = rest.substr(path);
  return rest.substr(0, rest.find_first_of("?#")).find('%') != std::string_view::npos;
}

// The path of an https or ssh URL on the GitHub host, without its leading "/" characters.
std::optional<std::string> url_path_on_github(const std::string& url) {
  if (written_path_has_percent(url)) return std::nullopt;
  std::optional<platform::UriParts> uri = platform::parse_encoded_uri(url);
  if (!uri || !uri->host) return std::nullopt;
  const std::string& scheme = uri->scheme;
  const std::string& host = *uri->host;
  const int port = uri->port;
  if (scheme == "https") {
    // An https host is case-insensitive, and its default port counts as no port.
    if (!text::equals_ignoring_ascii_case(host, kGithubHost)) return std::nullopt;
    if (port != -1 && port != kHttpsDefaultPort) return std::nullopt;
  } else if (scheme == "ssh") {
    if (host != kGithubHost || port != -1) return std::nullopt;
  } else {
    return std::nullopt;
  }
  std::string_view path = uri->path;
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(path);
}

}  // namespace

bool fetch_url_matches_github_repository(std::string_view url, std::string_view repository) {
  const std::string shorthand = "git@" + std::string(kGithubHost) + ":";
  std::string candidate;
  if (url.starts_with(shorthand)) {
    candidate = url.substr(shorthand.size());
  } else {
    auto path = url_path_on_github(std::string(url));
    if (!path) return false;
    candidate = std::move(*path);
  }
  while (candidate.ends_with('/')) candidate.pop_back();
  while (candidate.ends_with(".git")) candidate.resize(candidate.size() - 4);
  return text::equals_ignoring_ascii_case(candidate, repository);
}

}  // namespace vellumark::hosting
