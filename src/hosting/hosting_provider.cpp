/*
 * Chooses a hosting service from its provider text and checks the arguments a command brings
 * before an operation runs. The GitHub provider is a thin layer that forwards each virtual call to
 * a free function ending in _work, where the operation itself is done. A command is expected to
 * pass through provider_request first, then through the id check that suits it, and to call the
 * operation on the provider it was given.
 */
#include "hosting/hosting_provider.h"

#include "errors/try.h"
#include "hosting/repository_identity.h"

namespace vellumark::hosting {
namespace {

// Holds nothing: every operation works through gh.
class GitHubProvider final : public HostingProvider {
 public:
  GhResult<PullRequestCreationOptions> query_pull_request_creation_options(
      const std::string& repository) const override {
    return query_pull_request_creation_options_work(repository);
  }
  GhResult<CreatedPullRequest> create_hosting_pull_request(
      const std::string& repository,
      const contract::PullRequestCreationInput& input) const override {
    return create_hosting_pull_request_work(repository, input);
  }
  GhResult<HostingRepositoryView> query_hosting_repository(
      const std::string& repository) const override {
    return query_hosting_repository_work(repository);
  }
  GhResult<HostingRunDetails> query_hosting_run_details(const std::string& repository,
                                                        std::uint64_t run_id,
                                                        bool include_source) const override {
    return query_hosting_run_details_work(repository, run_id, include_source);
  }
  GhResult<HostingJobLog> query_hosting_job_log(const std::string& repository, std::uint64_t run_id,
                                                std::uint64_t job_id) const override {
    return query_hosting_job_log_work(repository, run_id, job_id);
  }
};

}  // namespace

// The comparison is exact and case-sensitive, so "GitHub" ends in the unsupported message.
// "gitlab" has its own branch only to give a more precise message; no provider object exists for
// it.
GhResult<std::unique_ptr<HostingProvider>> resolve_hosting_provider(std::string_view provider) {
  if (provider == "github") return std::make_unique<GitHubProvider>();
  if (provider == "gitlab") {
    return std::unexpected(std::string("GitLab API access is not available yet."));
  }
  return std::unexpected(std::string("Unsupported hosting provider."));
}

GhResult<ProviderRequest> provider_request(std::string_view provider, std::string_view repository) {
  ProviderRequest request;
  // The provider is resolved before the repository is looked at, so when both are bad the user
  // sees the provider's message. The repository kept is the text the validator returned, not the
  // argument.
  request.provider = VM_TRY(resolve_hosting_provider(provider));
  request.repository = VM_TRY(validate_github_repository(repository));
  return request;
}

GhResult<void> check_run_id(std::uint64_t run_id) {
  if (run_id == 0) return std::unexpected(std::string("Unsupported workflow run ID."));
  return {};
}

GhResult<void> check_run_and_job_ids(std::uint64_t run_id, std::uint64_t job_id) {
  // Either id being 0 is enough to refuse, and one message covers both, so it does not tell which
  // was wrong.
  if (run_id == 0 || job_id == 0) {
    return std::unexpected(std::string("Unsupported workflow run or job ID."));
  }
  return {};
}

}  // namespace vellumark::hosting
