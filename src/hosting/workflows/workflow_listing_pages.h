#pragma once

// Strict readers of one page of a repository's branches, tags or deployment environments.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/workflows/workflow_dispatch_records.h"

namespace vellumark {

// One page of "repos/{}/branches" or "repos/{}/tags" (`collection` "branches" or "tags").
std::expected<std::vector<WorkflowDispatchReference>, std::string> read_reference_page(
    const nlohmann::ordered_json& page, std::string_view collection);

// One page of "repos/{}/environments": its names and GitHub's total count.
struct EnvironmentPage {
  std::vector<std::string> names;
  std::uint64_t total_count = 0;
};
std::expected<EnvironmentPage, std::string> read_environment_page(
    const nlohmann::ordered_json& page);

}  // namespace vellumark
