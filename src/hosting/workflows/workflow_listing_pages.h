#pragma once

// Strict readers of one page of a repository's branches, tags or deployment environments.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/gh_runners.h"

#include "hosting/workflows/workflow_dispatch_records.h"

namespace vellumark::hosting {

// One page of "repos/{}/branches" or "repos/{}/tags" (`collection` "branches" or "tags").
GhResult<std::vector<WorkflowDispatchReference>> read_reference_page(const Json& page,
                                                                     std::string_view collection);

// One page of "repos/{}/environments": its names and GitHub's total count.
struct EnvironmentPage {
  std::vector<std::string> names;
  std::uint64_t totalCount = 0;
};
GhResult<EnvironmentPage> read_environment_page(const Json& page);

}  // namespace vellumark::hosting
