/*
 * Asks GitHub which issues a pull request closes and returns them as validated tickets. The query
 * is built from the repository and number, run through gh, and its answer is checked from the
 * outside in: the connection, its nodes and paging flag, then each node. One bad node fails the
 * whole page, so a caller does not get a list with entries silently left out. The outcome, good or
 * bad, is recorded as evidence before it is returned.
 */
#include "hosting/pr_details/linked_tickets.h"

#include <array>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/github_host.h"
#include "hosting/graphql_fields.h"
#include "hosting/graphql_text.h"
#include "hosting/pull_request_address.h"
#include "hosting/repository_identity.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

// Both failure texts are the same, so the user-facing wording does not depend on which one
// applies. The parser's own messages contain "missing" or "unexpected", which are the words given
// here.
constexpr GhEvidenceRule kLinkedTicketsEvidence{
    .capability = "gh_pr_linked_issues",
    .supported = "GitHub linked issue identities and pagination passed validation.",
    .unsupported =
        "Linked issues could not be verified; check access, network, or the returned response "
        "shape.",
    .unverified =
        "Linked issues could not be verified; check access, network, or the returned response "
        "shape.",
    .unsupported_words = kPullRequestReaderUnsupportedWords,
};

// Testing with contains() first matters because at() on a const value throws for an absent path. A
// null or absent parent gives a null pointer too, so one check covers the whole path.
const nlohmann::json* at_pointer(const nlohmann::json& value, const char* pointer) {
  const nlohmann::json::json_pointer at(pointer);
  return value.contains(at) ? &value.at(at) : nullptr;
}

GhResult<LinkedTicket> read_linked_ticket(const nlohmann::json& node) {
  const nlohmann::json* name = at_pointer(node, "/repository/nameWithOwner");
  if (name == nullptr || !name->is_string()) {
    return Failure("GitHub response was missing linked issue repository.");
  }
  // The validated name is used from here on, both in the address comparison and in the key.
  std::string repository = VM_TRY(validate_github_repository(name->get<std::string>()));
  const nlohmann::json* number = find_member(node, "number");
  // The unsigned test refuses negative and fractional numbers before the conversion; 0 is refused
  // because it names no issue.
  if (number == nullptr || !number->is_number_unsigned() || number->get<std::uint64_t>() == 0) {
    return Failure("GitHub response was missing linked issue number.");
  }
  std::uint64_t issue = number->get<std::uint64_t>();
  const nlohmann::json* title = at_pointer(node, "/title");
  if (title == nullptr || !title->is_string()) {
    return Failure("GitHub response was missing linked issue title.");
  }
  const nlohmann::json* state = at_pointer(node, "/state");
  // State is matched exactly, in capitals, and stored in that form, so a new GitHub state fails
  // here and is not passed on.
  if (state == nullptr || !state->is_string() || (*state != "OPEN" && *state != "CLOSED")) {
    return Failure("GitHub returned unexpected linked issue state.");
  }
  const nlohmann::json* url = at_pointer(node, "/url");
  if (url == nullptr || !url->is_string()) {
    return Failure("GitHub response was missing linked issue URL.");
  }
  // Exact, unlike a pull request's address: an issue link is shown and opened as GitHub gave it.
  if (url->get_ref<const std::string&>() != issue_web_address(repository, issue)) {
    return Failure("GitHub returned unexpected linked issue identity.");
  }
  LinkedTicket ticket;
  // Issue 12 of octo/app becomes "octo/app#12". The repository is part of the key because a linked
  // issue may belong to a repository other than the pull request's.
  ticket.key = fmt::format("{}#{}", repository, issue);
  ticket.title = title->get<std::string>();
  ticket.state = state->get<std::string>();
  ticket.url = url->get<std::string>();
  return ticket;
}

}  // namespace

std::string build_linked_tickets_query(std::string_view repository, std::uint64_t number) {
  // The repository must already have the form owner/name: "octo/app" splits into "octo" and "app".
  // Without a slash nothing fails here, and both parts become the whole text, because npos + 1
  // wraps to 0.
  std::string_view owner = repository.substr(0, repository.find('/'));
  std::string_view name = repository.substr(repository.find('/') + 1);
  // Doubled braces are fmt's escape for the single braces of GraphQL. Owner and name go in through
  // graphql_string, which adds the quotes, so the template has none.
  return fmt::format(
      "query {{ repository(owner: {}, name: {}) {{ pullRequest(number: {}) {{ "
      "closingIssuesReferences(first: 25, excludeUserLinked: false) {{ nodes {{ number title "
      "state url repository {{ nameWithOwner }} }} pageInfo {{ hasNextPage }} }} }} }} }}",
      graphql_string(owner), graphql_string(name), number);
}

GhResult<LinkedTicketsPage> parse_linked_tickets(const nlohmann::json& answer) {
  const nlohmann::json* references =
      at_pointer(answer, "/data/repository/pullRequest/closingIssuesReferences");
  // A null repository or pull request in the answer ends here as well, since the pointer cannot be
  // followed through it.
  if (references == nullptr) return Failure("GitHub response was missing linked issues.");
  const nlohmann::json* nodes = at_pointer(*references, "/nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub response was missing linked issue nodes.");
  }
  const nlohmann::json* more = at_pointer(*references, "/pageInfo/hasNextPage");
  if (more == nullptr || !more->is_boolean()) {
    return Failure("GitHub response was missing linked issue pagination.");
  }
  LinkedTicketsPage page;
  // True only when GitHub reports no further page; the tickets beyond the first 25 are not
  // fetched.
  page.complete = !more->get<bool>();
  for (const nlohmann::json& node : *nodes)
    page.tickets.push_back(VM_TRY(read_linked_ticket(node)));
  return page;
}

GhResult<LinkedTicketsPage> query_hosting_linked_tickets_work(const std::string& repository,
                                                              std::uint64_t number) {
  auto gh = locate_gh_executable();
  if (!gh) return Failure(gh_not_found_message());
  // The lambda gives VM_TRY a scope to return from: a failed query ends the lambda, not this
  // function, so the evidence below is still recorded.
  auto page = [&]() -> GhResult<LinkedTicketsPage> {
    Json answer = VM_TRY(run_gh_graphql_query(*gh, build_linked_tickets_query(repository, number),
                                              kPullRequestQueryDeadline));
    return parse_linked_tickets(answer);
  }();
  record_gh_result(*gh, kLinkedTicketsEvidence, page);
  return page;
}

}  // namespace vellumark::hosting
