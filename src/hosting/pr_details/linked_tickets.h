#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/hosting_provider_kind.h"

namespace vellumark::hosting {

// An issue the pull request closes, named "owner/name#number".
struct LinkedTicket {
  HostingProviderKind provider = HostingProviderKind::github;
  std::string key;
  std::string title;
  std::string state;
  std::string url;
  bool operator==(const LinkedTicket&) const = default;
};

// The first 25 closing issue references; `complete` false when GitHub has more.
struct LinkedTicketsPage {
  std::vector<LinkedTicket> tickets;
  bool complete = false;
};

std::string build_linked_tickets_query(std::string_view repository, std::uint64_t number);

GhResult<LinkedTicketsPage> parse_linked_tickets(const nlohmann::json& answer);

// Locates gh, runs the query (60 seconds), parses it and records the gh_pr_linked_issues
// evidence.
GhResult<LinkedTicketsPage> query_hosting_linked_tickets_work(const std::string& repository,
                                                              std::uint64_t number);

}  // namespace vellumark::hosting
