#pragma once

#include <string_view>

namespace vellumark::hosting {

// Whether a remote's fetch URL names the repository ("owner/name") on the public GitHub host:
// the "git@<host>:" shorthand, or an https or ssh URL on that host without a port of its own
// (https's default 443 is none). Trailing "/" and ".git" endings are dropped and ASCII case is
// ignored. An unparsable URL simply does not match.
bool fetch_url_matches_github_repository(std::string_view url, std::string_view repository);

}  // namespace vellumark::hosting
