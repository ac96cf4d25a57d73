#include "hosting/pr_files/pull_request_files.h"

namespace vellumark::hosting {

GhResult<std::string> require_pull_request_commit(const nlohmann::json& value,
                                                  std::string_view pointer) {
  const nlohmann::json::json_pointer at{std::string(pointer)};
  if (!value.contains(at) || !value.at(at).is_string()) {
    return std::unexpected(std::string("GitHub response was missing a pull request commit."));
  }
  std::string text = value.at(at).get<std::string>();
  bool hex = text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if ((text.size() != 40 && text.size() != 64) || !hex) {
    return std::unexpected(std::string("GitHub returned an unexpected pull request commit."));
  }
  return text;
}

GhResult<PullRequestFilesPage> query_hosting_pr_files_work(const std::string&, std::uint64_t,
                                                           const std::string&, const PagingClock&) {
  return std::unexpected(std::string("Pull request files are not available yet."));
}

}  // namespace vellumark::hosting
