#pragma once

#include <optional>
#include <string>

#include "hosting/gh_runners.h"
#include "hosting/pull_requests/merged_pull_requests_page.h"

namespace vellumark::hosting {

// Markers mode takes no window and no cursor; update mode takes both ends of a UTC window and
// an optional cursor of 1 to 4,096 bytes. Anything else is refused before gh is looked for.
GhResult<void> validate_merged_update_window(const std::optional<std::string>& since,
                                             const std::optional<std::string>& until,
                                             const std::optional<std::string>& cursor);

// The merged pull requests of a checked repository: up to three pages of the most recently
// updated ones (markers mode), or one page of those merged in the window (update mode).
GhResult<MergedPullRequestsPage> load_merged_pull_requests(
    const std::string& repository, const std::optional<std::string>& since,
    const std::optional<std::string>& until, const std::optional<std::string>& cursor);

}  // namespace vellumark::hosting
