/*
 * Fetches one page of the pull request inbox through the gh command line tool. The request's
 * cursor text becomes an InboxSearchCursor that goes into both the query and the reading of its
 * answer. The viewer is read from that same answer and passed on to the page reader. The outcome
 * is then recorded as evidence about gh and returned.
 */
#include "hosting/pull_requests/inbox_search.h"

#include <chrono>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/github_host.h"
#include "hosting/graphql_fields.h"
#include "hosting/inbox_cursor.h"
#include "hosting/pull_requests/inbox_search_page.h"
#include "hosting/pull_requests/inbox_search_query.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

constexpr auto kSearchDeadline = std::chrono::seconds(20);

constexpr GhEvidenceRule evidence_rule(std::string_view capability) {
  return GhEvidenceRule{
      .capability = capability,
      .supported = "GitHub pull request fields passed validation.",
      .unsupported = "GitHub returned an unexpected pull request response shape.",
      .unverified =
          "Pull request request could not be verified; check sign-in, access, network, or rate "
          "limits.",
      .unsupported_words = kPullRequestReaderUnsupportedWords,
  };
}

GhResult<PullRequestInboxPage> search_inbox(const std::string& gh,
                                            const PullRequestSearchRequest& request) {
  // Without `after` the cursor stays as default-constructed; a text that does not parse ends the
  // search before gh is run.
  InboxSearchCursor cursor;
  if (request.after) cursor = VM_TRY(parse_inbox_search_cursor_text(*request.after));
  const std::string query =
      build_pull_request_search_query(cursor, InboxQueryScope{.organization = request.organization,
                                                              .repository = request.repository,
                                                              .search = request.search,
                                                              .closed = request.closed,
                                                              .authors = request.authors});
  Json answer = VM_TRY(run_gh_graphql_query(gh, query, kSearchDeadline));
  // The viewer is read first because the page reader tests repository owners against its
  // organizations.
  InboxViewer viewer = VM_TRY(read_inbox_viewer(answer));
  return read_pull_request_search_page(answer, std::move(viewer), cursor, request.organization,
                                       request.repository.has_value());
}

}  // namespace

GhResult<PullRequestInboxPage> load_pull_request_inbox(const PullRequestSearchRequest& request) {
  std::optional<std::string> gh = locate_gh_executable();
  // With no executable there is nothing to record evidence about, so this return comes before the
  // recording.
  if (!gh) return std::unexpected(gh_not_found_message());
  const GhEvidenceRule rule = evidence_rule(request.repository ? "gh_repository_pr_search_graphql"
                                                               : "gh_global_pr_search_graphql");
  // The result is held in `page` and not returned at once, because failures inside search_inbox
  // must reach record_gh_result too.
  auto page = search_inbox(*gh, request);
  record_gh_result(*gh, rule, page);
  return page;
}

}  // namespace vellumark::hosting
