#pragma once

#include <string>
#include <string_view>

namespace vellumark::hosting {

inline constexpr std::string_view kGhOutputOverLimit =
    "GitHub CLI response exceeded the in-app size limit. Open GitHub for this view.";

// A user message for what a failed gh printed (or for a GraphQL error text): sign-in, rate
// limit, network, access, a rejected query, else a general one. Only the first 16,384 bytes
// are looked at.
std::string classify_gh_failure(std::string_view failure);

// The same for a failed gh command of the workflow actions: unsupported flags, a rejected run,
// a finished run, a missing workflow, denied access; else classify_gh_failure, with its two
// query messages replaced by one about workflow requests.
std::string classify_gh_workflow_failure(std::string_view failure);

}  // namespace vellumark::hosting
