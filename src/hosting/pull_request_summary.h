#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "hosting/hosting_provider_kind.h"

namespace vellumark::hosting {

// One pull request of a repository's REST listing.
struct HostingPullRequestSummary {
  HostingProviderKind provider = HostingProviderKind::github;
  std::uint64_t number = 0;
  std::string title;
  std::string state;
  bool draft = false;
  std::string author;
  std::string branch;
  std::string targetBranchName;
  std::string headSha;
  std::string createdAt;
  std::string url;
};

// Reads one element of the listing, checking every member it uses; the first failing check
// gives its fixed text.
std::expected<HostingPullRequestSummary, std::string> read_pull_request_summary(
    const nlohmann::json& element);

}  // namespace vellumark::hosting
