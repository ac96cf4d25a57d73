#include "hosting/pull_request_address.h"

#include <fmt/format.h>

#include "hosting/github_host.h"

namespace vellumark::hosting {
namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string pull_request_web_address(std::string_view repository, std::uint64_t number) {
  return fmt::format("https://{}/{}/pull/{}", kGithubHost, repository, number);
}

std::string issue_web_address(std::string_view repository, std::uint64_t number) {
  return fmt::format("https://{}/{}/issues/{}", kGithubHost, repository, number);
}

bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (fold(left[i]) != fold(right[i])) return false;
  }
  return true;
}

}  // namespace vellumark::hosting
