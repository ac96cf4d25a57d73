/*
 * Builds GitHub web addresses from a repository and a number, inserting both as given with no
 * escaping or checks, so callers must pass an owner/name text that is already valid.
 */
#include "hosting/pull_request_address.h"

#include <fmt/format.h>

#include "hosting/github_host.h"

namespace vellumark::hosting {
std::string pull_request_web_address(std::string_view repository, std::uint64_t number) {
  return fmt::format("https://{}/{}/pull/{}", kGithubHost, repository, number);
}

std::string pull_request_list_address(std::string_view repository) {
  return fmt::format("https://{}/{}/pulls", kGithubHost, repository);
}

std::string issue_web_address(std::string_view repository, std::uint64_t number) {
  return fmt::format("https://{}/{}/issues/{}", kGithubHost, repository, number);
}

}  // namespace vellumark::hosting
