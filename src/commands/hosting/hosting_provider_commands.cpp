/*
 * Serves the three commands that query a hosting provider. Each handler first resolves the
 * provider and repository, then checks any ids, and only then calls the provider inside guarded,
 * so errors from the early steps return with their own text. A standard exception thrown by the
 * provider call becomes the command's fixed sentence.
 */
#include "commands/hosting/hosting_provider_commands.h"

#include "commands/hosting/guarded_work.h"
#include "errors/try.h"
#include "hosting/hosting_provider.h"
#include "hosting/job_log_records.h"
#include "hosting/repository_view_records.h"
#include "hosting/workflows/run_details_records.h"

namespace vellumark {
namespace {

using hosting::GhResult;

// Each sentence is used twice, in guarded and in the registration below, so that a command breaks
// down with the same text in both places.
constexpr std::string_view kRepositoryBrokeDown = "Could not query hosting repository data.";
constexpr std::string_view kRunDetailsBrokeDown = "Could not query hosting workflow run details.";
constexpr std::string_view kJobLogBrokeDown = "Could not query hosting workflow job logs.";

GhResult<hosting::HostingRepositoryView> query_hosting_repository(
    const CommandContext&, const contract::QueryHostingRepositoryArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  // Capturing by reference is sound because guarded runs the lambda before it returns, while
  // request is still alive.
  return guarded(kRepositoryBrokeDown,
                 [&] { return request.provider->query_hosting_repository(request.repository); });
}

GhResult<hosting::HostingRunDetails> query_hosting_run_details(
    const CommandContext&, const contract::QueryHostingRunDetailsArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  // The id is checked outside guarded, so a refused id never reaches the provider.
  VM_TRY(hosting::check_run_id(args.run_id));
  return guarded(kRunDetailsBrokeDown, [&] {
    return request.provider->query_hosting_run_details(request.repository, args.run_id,
                                                       args.include_workflow_source);
  });
}

GhResult<hosting::HostingJobLog> query_hosting_job_log(
    const CommandContext&, const contract::QueryHostingJobLogArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  // A job log needs both ids, so they are checked together.
  VM_TRY(hosting::check_run_and_job_ids(args.run_id, args.job_id));
  return guarded(kJobLogBrokeDown, [&] {
    return request.provider->query_hosting_job_log(request.repository, args.run_id, args.job_id);
  });
}

}  // namespace

std::vector<CommandHandler> hosting_provider_commands() {
  return {
      command(query_hosting_repository, kRepositoryBrokeDown),
      command(query_hosting_run_details, kRunDetailsBrokeDown),
      command(query_hosting_job_log, kJobLogBrokeDown),
  };
}

}  // namespace vellumark
