#include "hosting/pull_requests/merged_pull_requests.h"

namespace vellumark::hosting {

GhResult<void> validate_merged_update_window(const std::optional<std::string>&,
                                             const std::optional<std::string>&,
                                             const std::optional<std::string>&) {
  return {};
}

GhResult<MergedPullRequestsPage> load_merged_pull_requests(const std::string&,
                                                           const std::optional<std::string>&,
                                                           const std::optional<std::string>&,
                                                           const std::optional<std::string>&) {
  return std::unexpected(std::string("Merged pull requests are not available yet."));
}

}  // namespace vellumark::hosting
