/*
 * Answers two GitHub queries, a pull request search and a list of merged pull requests. Each
 * handler checks its arguments first and starts the loading only once they have passed, and its
 * failure text is given both to guarded and to its table entry.
 */
#include "commands/hosting/pull_request_inbox_commands.h"

#include <string>

#include "commands/hosting/guarded_work.h"
#include "errors/try.h"
#include "hosting/pull_requests/inbox_records.h"
#include "hosting/pull_requests/inbox_request_checks.h"
#include "hosting/pull_requests/inbox_search.h"
#include "hosting/pull_requests/merged_pull_requests.h"
#include "hosting/pull_requests/merged_pull_requests_records.h"
#include "hosting/repository_identity.h"

namespace vellumark {
namespace {

using hosting::GhResult;

constexpr std::string_view kInboxBrokeDown = "Could not query GitHub pull requests.";
constexpr std::string_view kMergedBrokeDown = "Could not load merged pull requests.";

// Every check runs before gh is located: refused input reaches no program.

GhResult<hosting::PullRequestInboxPage> query_hosting_pull_requests(
    const CommandContext&, const contract::QueryHostingPullRequestsArguments& args) {
  hosting::PullRequestSearchRequest request{
      .authors = args.authors,
      .repository = args.repository,
      .after = args.after,
      .organization = args.organization,
      .search = args.search,
      .closed = args.closed,
  };
  // Checks the assembled request rather than the raw arguments, so the search below runs with the
  // same fields that were checked.
  VM_TRY(hosting::check_pull_request_search_request(request));
  return guarded(kInboxBrokeDown, [&] { return hosting::load_pull_request_inbox(request); });
}

GhResult<hosting::MergedPullRequestsPage> query_merged_pull_requests(
    const CommandContext&, const contract::QueryMergedPullRequestsArguments& args) {
  // The load takes the string the validator returns, not args.repository.
  std::string repository = VM_TRY(hosting::validate_github_repository(args.repository));
  VM_TRY(hosting::validate_merged_update_window(args.since, args.until, args.cursor));
  // The lambda borrows repository and args by reference, so it has to finish before this handler
  // returns.
  return guarded(kMergedBrokeDown, [&] {
    return hosting::load_merged_pull_requests(repository, args.since, args.until, args.cursor);
  });
}

}  // namespace

std::vector<CommandHandler> pull_request_inbox_commands() {
  return {
      command(query_hosting_pull_requests, kInboxBrokeDown),
      command(query_merged_pull_requests, kMergedBrokeDown),
  };
}

}  // namespace vellumark
