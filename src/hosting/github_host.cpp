/*
 * Builds the message shown when no gh executable can be located.
 */
#include "hosting/github_host.h"

#include <fmt/format.h>

namespace vellumark::hosting {

std::string gh_not_found_message() {
  return fmt::format("GitHub CLI was not found. Install gh and sign in to {}.", kGithubSiteName);
}

}  // namespace vellumark::hosting
