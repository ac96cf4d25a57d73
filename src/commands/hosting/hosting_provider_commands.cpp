#include "commands/hosting/hosting_provider_commands.h"

#include <exception>

#include "errors/try.h"
#include "hosting/hosting_provider.h"
#include "hosting/job_log_records.h"
#include "hosting/repository_view_records.h"

namespace vellumark {
namespace {

using hosting::GhResult;

// The operation's own message passes unchanged; only a task that breaks down gets the
// command's fixed sentence, without the reason.
template <class Operation>
auto guarded(std::string_view broke_down, Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::exception&) {
    return std::unexpected(std::string(broke_down));
  }
}

constexpr std::string_view kRepositoryBrokeDown = "Could not query hosting repository data.";
constexpr std::string_view kJobLogBrokeDown = "Could not query hosting workflow job logs.";

GhResult<hosting::HostingRepositoryView> query_hosting_repository(
    const CommandContext&, const contract::QueryHostingRepositoryArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  return guarded(kRepositoryBrokeDown,
                 [&] { return request.provider->query_hosting_repository(request.repository); });
}

// query_hosting_run_details: registered by the run details work, checked by provider_request
// and check_run_id like the two commands here.

GhResult<hosting::HostingJobLog> query_hosting_job_log(
    const CommandContext&, const contract::QueryHostingJobLogArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  VM_TRY(hosting::check_run_and_job_ids(args.run_id, args.job_id));
  return guarded(kJobLogBrokeDown, [&] {
    return request.provider->query_hosting_job_log(request.repository, args.run_id, args.job_id);
  });
}

}  // namespace

std::vector<CommandHandler> hosting_provider_commands() {
  return {
      command(query_hosting_repository, kRepositoryBrokeDown),
      command(query_hosting_job_log, kJobLogBrokeDown),
  };
}

}  // namespace vellumark
