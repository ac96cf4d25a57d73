#pragma once

#include <string>
#include <string_view>

#include "tool_compatibility/capability_tables.h"

namespace vellumark::hosting {

// The one public GitHub service every gh child is pointed at (GH_HOST).
inline constexpr std::string_view kGithubHost = vellumark::kGithubHost;
inline constexpr std::string_view kGithubApiHost = vellumark::kGithubApiHost;
inline constexpr std::string_view kGithubSiteName = "GitHub";

// Every hosting operation fails with this, recording nothing, when no gh is found.
std::string gh_not_found_message();

}  // namespace vellumark::hosting
