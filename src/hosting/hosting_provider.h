#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosting/gh_runners.h"
#include "hosting/job_log.h"
#include "hosting/pull_request_creation.h"
#include "hosting/repository_view.h"
#include "hosting/workflows/run_details.h"

namespace vellumark::hosting {

// One hosting service, chosen per call by its provider text and released when the call's one
// operation has returned. Operations locate gh and record capability evidence themselves.
class HostingProvider {
 public:
  virtual ~HostingProvider() = default;
  virtual GhResult<PullRequestCreationOptions> query_pull_request_creation_options(
      const std::string& repository) const = 0;
  virtual GhResult<CreatedPullRequest> create_hosting_pull_request(
      const std::string& repository, const contract::PullRequestCreationInput& input) const = 0;
  virtual GhResult<HostingRepositoryView> query_hosting_repository(
      const std::string& repository) const = 0;
  virtual GhResult<HostingRunDetails> query_hosting_run_details(const std::string& repository,
                                                                std::uint64_t run_id,
                                                                bool include_source) const = 0;
  virtual GhResult<HostingJobLog> query_hosting_job_log(const std::string& repository,
                                                        std::uint64_t run_id,
                                                        std::uint64_t job_id) const = 0;
};

// Exactly "github" gives the GitHub provider; exactly "gitlab" is not served yet; any other
// text (other spellings of those included) is unsupported.
GhResult<std::unique_ptr<HostingProvider>> resolve_hosting_provider(std::string_view provider);

// What every provider command checks first, in this order: the provider, then the repository.
struct ProviderRequest {
  std::unique_ptr<HostingProvider> provider;
  std::string repository;
};
GhResult<ProviderRequest> provider_request(std::string_view provider, std::string_view repository);

// The run id of the run details command: 0 names no run.
GhResult<void> check_run_id(std::uint64_t run_id);
// The run and job ids of the job log command.
GhResult<void> check_run_and_job_ids(std::uint64_t run_id, std::uint64_t job_id);

}  // namespace vellumark::hosting
