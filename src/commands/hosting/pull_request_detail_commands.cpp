/*
 * Serves the pull request detail commands: details, changed files, linked tickets and branch
 * comparisons. Unlike handlers that go through a provider object, these call the GitHub work
 * functions directly. The first three validate the repository, then the number and, where there is
 * one, the head commit; the comparisons check their whole list of requests at once. The work runs
 * inside guarded, so a standard exception there ends in the command's fixed sentence, while
 * refused arguments keep the message of the check.
 */
#include "commands/hosting/pull_request_detail_commands.h"

#include <string>
#include <vector>

#include "commands/hosting/guarded_work.h"
#include "errors/try.h"
#include "hosting/graphql_fields.h"
#include "hosting/pr_details/linked_tickets_records.h"
#include "hosting/pr_details/pull_request_checks.h"
#include "hosting/pr_details/pull_request_comparisons_records.h"
#include "hosting/pr_details/pull_request_details_records.h"
#include "hosting/pr_files/pull_request_files_records.h"
#include "hosting/repository_identity.h"

namespace vellumark {
namespace {

using hosting::GhResult;

constexpr std::string_view kDetailsBrokeDown = "Could not load pull request details.";
constexpr std::string_view kFilesBrokeDown = "Could not load pull request files.";
constexpr std::string_view kTicketsBrokeDown = "Could not load linked issues.";
constexpr std::string_view kComparisonsBrokeDown = "Could not compare pull request branches.";

// Every check runs before gh is located: a refused request reaches no program.

GhResult<hosting::PullRequestDetails> query_hosting_pr_details(
    const CommandContext&, const contract::QueryHostingPrDetailsArguments& args) {
  // The validated string, not args.repository, is what the work receives.
  std::string repository = VM_TRY(hosting::validate_github_repository(args.repository));
  VM_TRY(hosting::check_pull_request_number(args.number));
  VM_TRY(hosting::check_commit_id(args.head_sha));
  return guarded(kDetailsBrokeDown, [&] {
    return hosting::query_hosting_pr_details_work(repository, args.number, args.head_sha);
  });
}

GhResult<hosting::PullRequestFilesPage> query_hosting_pr_files(
    const CommandContext&, const contract::QueryHostingPrFilesArguments& args) {
  std::string repository = VM_TRY(hosting::validate_github_repository(args.repository));
  VM_TRY(hosting::check_pull_request_number(args.number));
  // The files use check_pull_request_commit where the details use check_commit_id; the two are
  // separate checks.
  VM_TRY(hosting::check_pull_request_commit(args.head_sha));
  return guarded(kFilesBrokeDown, [&] {
    return hosting::query_hosting_pr_files_work(repository, args.number, args.head_sha);
  });
}

GhResult<hosting::LinkedTicketsPage> query_hosting_linked_tickets(
    const CommandContext&, const contract::QueryHostingLinkedTicketsArguments& args) {
  std::string repository = VM_TRY(hosting::validate_github_repository(args.repository));
  // Tickets belong to the pull request and not to one commit, so no head is taken.
  VM_TRY(hosting::check_pull_request_number(args.number));
  return guarded(kTicketsBrokeDown, [&] {
    return hosting::query_hosting_linked_tickets_work(repository, args.number);
  });
}

GhResult<std::vector<hosting::PullRequestComparison>> query_hosting_pr_comparisons(
    const CommandContext&, const contract::QueryHostingPrComparisonsArguments& args) {
  VM_TRY(hosting::check_comparison_requests(args.requests));
  // No requests means a successful empty list without starting the work; the list has passed the
  // check by then.
  if (args.requests.empty()) return std::vector<hosting::PullRequestComparison>{};
  return guarded(kComparisonsBrokeDown,
                 [&] { return hosting::query_hosting_pr_comparisons_work(args.requests); });
}

}  // namespace

// Each entry repeats the sentence that its handler gives to guarded, so the two must be changed
// together.
std::vector<CommandHandler> pull_request_detail_commands() {
  return {
      command(query_hosting_pr_details, kDetailsBrokeDown),
      command(query_hosting_pr_files, kFilesBrokeDown),
      command(query_hosting_linked_tickets, kTicketsBrokeDown),
      command(query_hosting_pr_comparisons, kComparisonsBrokeDown),
  };
}

}  // namespace vellumark
