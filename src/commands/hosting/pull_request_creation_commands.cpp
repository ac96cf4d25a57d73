/*
 * Serves the commands around opening a pull request: loading the form's options, creating the
 * request and making a worktree for one. The first two resolve a provider and call it, while the
 * worktree command passes its arguments to work that also needs the application state. Checks come
 * first, and the main work runs inside guarded, which replaces a standard exception with the
 * command's fixed sentence.
 */
#include "commands/hosting/pull_request_creation_commands.h"

#include "commands/hosting/guarded_work.h"
#include "errors/try.h"
#include "hosting/hosting_provider.h"
#include "hosting/pr_worktree/pr_worktree_creation.h"
#include "hosting/pull_request_creation_input.h"
#include "hosting/pull_request_creation_records.h"
#include "repository/repository_records.h"

namespace vellumark {
namespace {

using hosting::GhResult;

constexpr std::string_view kOptionsBrokeDown = "Could not load pull request options.";
// Creation can break down after the service has already accepted the request, so the text asks the
// user to look before trying again, which might otherwise open a second one.
constexpr std::string_view kCreationBrokeDown =
    "Could not complete pull request creation. Check GitHub before retrying.";
constexpr std::string_view kWorktreeBrokeDown = "Could not create the pull request worktree.";

GhResult<hosting::PullRequestCreationOptions> query_pull_request_creation_options(
    const CommandContext&, const contract::QueryPullRequestCreationOptionsArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  return guarded(kOptionsBrokeDown, [&] {
    return request.provider->query_pull_request_creation_options(request.repository);
  });
}

GhResult<hosting::CreatedPullRequest> create_hosting_pull_request(
    const CommandContext&, const contract::CreateHostingPullRequestArguments& args) {
  hosting::ProviderRequest request =
      VM_TRY(hosting::provider_request(args.provider, args.repository));
  // The input is checked before the provider is called, so refused input creates nothing.
  VM_TRY(hosting::check_pull_request_creation_input(args.input));
  return guarded(kCreationBrokeDown, [&] {
    return request.provider->create_hosting_pull_request(request.repository, args.input);
  });
}

GhResult<OpenedRepositoryState> create_hosting_pr_worktree(
    const CommandContext& context, const contract::CreateHostingPrWorktreeArguments& args) {
  // No provider is resolved here; the check receives the whole argument struct.
  VM_TRY(hosting::check_pr_worktree_request(args));
  return guarded(kWorktreeBrokeDown,
                 [&] { return hosting::create_hosting_pr_worktree_work(*context.state, args); });
}

}  // namespace

std::vector<CommandHandler> pull_request_creation_commands() {
  return {
      command(query_pull_request_creation_options, kOptionsBrokeDown),
      command(create_hosting_pull_request, kCreationBrokeDown),
      command(create_hosting_pr_worktree, kWorktreeBrokeDown),
  };
}

}  // namespace vellumark
