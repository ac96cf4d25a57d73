/*
 * Fetches one pull request's details through gh and turns the GraphQL answer into a
 * PullRequestDetails, or into the first error met. Parsing confirms the number and address before
 * anything else is read, then takes the head commit, because the last review and the behind count
 * are judged against it. Reviewers, threads, status and texts follow, and the completeness flags
 * come last. Most readers take the JSON and return a value; read_summary and read_texts fill parts
 * of the same details object instead. The query text and the readers depend on each other's field
 * names, so a change to one needs the matching change in the other.
 */
#include "hosting/pr_details/pull_request_details.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"
#include "hosting/github_host.h"
#include "hosting/graphql_fields.h"
#include "hosting/graphql_text.h"
#include "hosting/pull_request_address.h"
#include "hosting/pull_requests/reviewer_verdicts.h"
#include "text/ascii_case.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {

// The texts; the rest of the details is checked against the request and read by hand.
constexpr auto gh_reading(records::Tag<PullRequestDetails>) {
  using D = PullRequestDetails;
  // GitHub's names are mapped to the record's here: bodyText fills body, headRefName fills
  // headBranch and baseRefName fills baseBranch.
  return records::describe<D>(
      "pull request", gh_required("title", &D::title), gh_required("bodyText", &D::body),
      gh_required("headRefName", &D::headBranch), gh_required("baseRefName", &D::baseBranch));
}

// A thread's address, read after its comments, line and side, which are checked by hand.
constexpr auto gh_reading(records::Tag<ReviewThread>) {
  return records::describe<ReviewThread>("review thread", gh_required("id", &ReviewThread::id),
                                         gh_required("path", &ReviewThread::path));
}

namespace {

using Failure = std::unexpected<std::string>;
using Nodes = const nlohmann::json*;

// Shared by the unsupported and unverified outcomes below, so both carry the same sentence.
constexpr std::string_view kUnverifiedDetails =
    "Pull request details could not be verified; check access, network, or response "
    "compatibility.";
constexpr GhEvidenceRule kDetailsEvidence{
    .capability = "gh_pr_details",
    .supported =
        "Pull request summary, reviewed commit, reviewer, and thread fields passed "
        "validation.",
    .unsupported = kUnverifiedDetails,
    .unverified = kUnverifiedDetails,
    .unsupported_words = kPullRequestReaderUnsupportedWords,
};
// Stands in as the author of a comment for which author_login finds no login; GitHub gives a null
// author once an account is gone.
constexpr std::string_view kDeletedUser = "Deleted user";

// Exact, case-sensitive match: "OPEN" is found among the states, "open" is not.
template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& allowed) {
  return std::ranges::find(allowed, text) != allowed.end();
}

// These lists must hold every value GitHub may send for the field, since read_summary fails the
// whole parse on any other. UNKNOWN is a regular mergeable value, given while GitHub has not yet
// worked out the answer.
constexpr std::array<std::string_view, 3> kStates{"OPEN", "CLOSED", "MERGED"};
constexpr std::array<std::string_view, 3> kMergeable{"MERGEABLE", "CONFLICTING", "UNKNOWN"};
constexpr std::array<std::string_view, 3> kReviewDecisions{"APPROVED", "REVIEW_REQUIRED",
                                                           "CHANGES_REQUESTED"};

// Both members stay empty when there is no review. They are also independent: a review whose
// commit is null can have a time but no updated_since.
struct LastReview {
  std::optional<std::string> at;
  std::optional<bool> updated_since;
};

// Tells whether the head has moved since the last review: a review of commit A with the head now
// at B gives true, and with the head still at A gives false. The query asks for last: 1, so the
// final node is the most recent review of the listed states.
GhResult<LastReview> read_last_review(const nlohmann::json& pull_request, const std::string& head) {
  Nodes reviews = VM_TRY(require_connection_nodes(pull_request, "reviews"));
  // Calling back() on an empty array is undefined, so a pull request without reviews must leave
  // here.
  if (reviews->empty()) return LastReview{};
  const nlohmann::json& last = reviews->back();
  LastReview review;
  review.at = VM_TRY(nullable_string_field(last, "submittedAt"));
  const nlohmann::json* commit = find_member(last, "commit");
  if (commit != nullptr && !commit->is_null()) {
    // Left unset, not false, when the reviewed commit is unknown.
    review.updated_since = VM_TRY(require_commit_id_field(*commit, "oid")) != head;
  }
  return review;
}

// Merges two lists into one entry per name, and the order matters: verdicts go in first so that an
// open request replaces them. Someone who approved and was then asked again ends as PENDING, not
// APPROVED.
GhResult<std::vector<PullRequestReviewer>> read_reviewers(const nlohmann::json& pull_request) {
  ReviewerVerdicts verdicts;
  Nodes reviews = VM_TRY(require_connection_nodes(pull_request, "latestOpinionatedReviews"));
  for (const nlohmann::json& review : *reviews) {
    std::string state = VM_TRY(require_string_field(review, "state", "review"));
    if (!is_review_verdict(state)) {
      return Failure("GitHub returned an unexpected review verdict.");
    }
    // The state is validated first, so a review without a login is dropped from the list but can
    // still fail the parse with an odd verdict.
    if (auto login = author_login(review)) verdicts.replace(std::move(*login), std::move(state));
  }
  Nodes requests = VM_TRY(require_connection_nodes(pull_request, "reviewRequests"));
  for (const nlohmann::json& request : *requests) {
    const nlohmann::json* reviewer = find_member(request, "requestedReviewer");
    if (reviewer == nullptr || reviewer->is_null()) continue;
    // Users and bots carry a login and teams a slug, matching the three fragments in the query. A
    // reviewer object with neither is a failure, while a null one was skipped above.
    const nlohmann::json* name = find_member(*reviewer, "login");
    if (name == nullptr) name = find_member(*reviewer, "slug");
    if (name == nullptr || !name->is_string()) {
      return Failure("GitHub returned an unexpected requested reviewer.");
    }
    // Asked again after a verdict: pending once more.
    verdicts.replace(name->get<std::string>(), "PENDING");
  }
  return std::move(verdicts).sorted();
}

// Null is accepted and gives no line; a missing key, a negative number or 0 fails, as lines count
// from 1.
GhResult<std::optional<std::uint64_t>> read_thread_line(const nlohmann::json& thread) {
  const nlohmann::json* line = find_member(thread, "line");
  if (line == nullptr) return Failure("GitHub response was missing thread line.");
  if (line->is_null()) return std::nullopt;
  if (!line->is_number_unsigned() || line->get<std::uint64_t>() == 0) {
    return Failure("GitHub returned an unexpected thread line.");
  }
  return line->get<std::uint64_t>();
}

GhResult<ReviewComment> read_review_comment(const nlohmann::json& comment,
                                            std::string_view comment_prefix) {
  std::string url = VM_TRY(require_string_field(comment, "url", "review comment"));
  // The prefix ends in "#", so an address under pull request 70 does not pass for pull request 7.
  if (!url.starts_with(comment_prefix)) {
    return Failure("GitHub returned an unexpected review comment URL.");
  }
  std::string author = author_login(comment).value_or(std::string(kDeletedUser));
  std::string body = VM_TRY(require_string_field(comment, "bodyText", "review comment"));
  return ReviewComment{.author = std::move(author), .body = std::move(body), .url = std::move(url)};
}

// The order of the reads decides which error is reported when several fields are wrong: comments
// first, then line and side, then id and path. Any failure drops the thread and, through the
// callers, the whole parse.
GhResult<ReviewThread> read_review_thread(const nlohmann::json& thread,
                                          std::string_view comment_prefix) {
  ReviewThread read;
  Nodes comments = VM_TRY(require_connection_nodes(thread, "comments"));
  for (const nlohmann::json& comment : *comments) {
    read.comments.push_back(VM_TRY(read_review_comment(comment, comment_prefix)));
  }
  read.line = VM_TRY(read_thread_line(thread));
  read.side = VM_TRY(require_string_field(thread, "diffSide", "review thread"));
  if (read.side != "RIGHT" && read.side != "LEFT") {
    return Failure("GitHub returned an unexpected thread diff side.");
  }
  VM_TRY(read_gh_members(thread, read));
  read.outdated = VM_TRY(require_bool_field(thread, "isOutdated"));
  // False tells the interface that the thread has more comments than the 20 asked for.
  read.complete = VM_TRY(connection_complete(thread, "comments"));
  return read;
}

// Only unresolved threads are shown, so nothing else of a resolved one is looked at.
GhResult<std::vector<ReviewThread>> read_unresolved_threads(const nlohmann::json& pull_request,
                                                            std::string_view comment_prefix) {
  std::vector<ReviewThread> threads;
  Nodes nodes = VM_TRY(require_connection_nodes(pull_request, "reviewThreads"));
  for (const nlohmann::json& thread : *nodes) {
    // The flag itself is required on every thread, since a missing one would leave unclear whether
    // to show it.
    if (VM_TRY(require_bool_field(thread, "isResolved"))) continue;
    threads.push_back(VM_TRY(read_review_thread(thread, comment_prefix)));
  }
  return threads;
}

// Only meaningful for the head it was asked for.
GhResult<std::optional<std::uint64_t>> read_behind_by(const nlohmann::json& pull_request) {
  const nlohmann::json::json_pointer at("/baseRef/compare/behindBy");
  // False as well when baseRef or compare is null, so a deleted target branch gives no count
  // instead of an error. A behindBy that is present but null goes on to fail the number check.
  if (!pull_request.contains(at)) return std::nullopt;
  const nlohmann::json& behind = pull_request.at(at);
  if (!behind.is_number_unsigned()) return Failure("GitHub returned an unexpected behind count.");
  return behind.get<std::uint64_t>();
}

GhResult<void> read_summary(const nlohmann::json& pull_request, PullRequestDetails& details) {
  using D = PullRequestDetails;
  // A separate description is passed explicitly because the one found through gh_reading covers
  // only the texts. This lets state and mergeable be read and checked ahead of the title and body.
  static constexpr auto kStatus = records::describe<D>(
      "pull request", gh_required("state", &D::state), gh_required("mergeable", &D::mergeable));
  VM_TRY(read_gh_members(pull_request, details, kStatus));
  if (!one_of(details.state, kStates) || !one_of(details.mergeable, kMergeable)) {
    return Failure("GitHub returned an unexpected pull request state.");
  }
  details.reviewDecision = VM_TRY(nullable_string_field(pull_request, "reviewDecision"));
  // A null decision is valid and stays empty; only a text outside the list fails.
  if (details.reviewDecision && !one_of(*details.reviewDecision, kReviewDecisions)) {
    return Failure("GitHub returned an unexpected review decision.");
  }
  return {};
}

// Called without a description, read_gh_members uses the gh_reading of PullRequestDetails above.
// The rollup's state is kept as GitHub words it, and a pull request without checks has a null
// rollup, which leaves the field empty.
GhResult<void> read_texts(const nlohmann::json& pull_request, PullRequestDetails& details) {
  VM_TRY(read_gh_members(pull_request, details));
  details.draft = VM_TRY(require_bool_field(pull_request, "isDraft"));
  const nlohmann::json* rollup = find_member(pull_request, "statusCheckRollup");
  if (rollup != nullptr && !rollup->is_null()) {
    details.checks = VM_TRY(require_string_field(*rollup, "state", "checks"));
  }
  return {};
}

}  // namespace

// Expects the repository as owner/name and cuts it at the first slash. The owner and name are
// views into the caller's text, which is only needed until the query is formatted.
std::string build_pull_request_details_query(std::string_view repository, std::uint64_t number,
                                             std::string_view head_sha) {
  std::string_view owner = repository.substr(0, repository.find('/'));
  std::string_view name = repository.substr(repository.find('/') + 1);
  // Each list that may be cut short also asks for hasNextPage, from which the completeness flags
  // are read. The reviews list has none, as only its last entry matters. Doubled braces are
  // literal ones to fmt.
  return fmt::format(
      "query {{ repository(owner: {}, name: {}) {{ pullRequest(number: {}) {{ number url title "
      "bodyText state isDraft headRefOid headRefName baseRefName mergeable reviewDecision "
      "statusCheckRollup {{ state }} baseRef {{ compare(headRef: {}) {{ behindBy }} }} "
      "reviews(last: 1, states: [APPROVED, CHANGES_REQUESTED, COMMENTED]) {{ nodes {{ "
      "submittedAt commit {{ oid }} }} }} latestOpinionatedReviews(first: 100) {{ nodes {{ state "
      "author {{ login }} }} pageInfo {{ hasNextPage }} }} reviewRequests(first: 100) {{ nodes "
      "{{ requestedReviewer {{ ... on User {{ login }} ... on Bot {{ login }} ... on Team {{ "
      "slug }} }} }} pageInfo {{ hasNextPage }} }} reviewThreads(first: 100) {{ nodes {{ id path "
      "line diffSide isResolved isOutdated comments(first: 20) {{ nodes {{ bodyText url author "
      "{{ login }} }} pageInfo {{ hasNextPage }} }} }} pageInfo {{ hasNextPage }} }} }} }} }}",
      graphql_string(owner), graphql_string(name), number, graphql_string(head_sha));
}

GhResult<PullRequestDetails> parse_pull_request_details(const nlohmann::json& answer,
                                                        std::string_view repository,
                                                        std::uint64_t number,
                                                        std::string_view head_sha) {
  const nlohmann::json::json_pointer at("/data/repository/pullRequest");
  // Presence is tested first because at() throws on a missing path. A null here is GitHub's answer
  // for a pull request it cannot find or will not show.
  if (!answer.contains(at) || answer.at(at).is_null()) {
    return Failure("GitHub response was missing the pull request; check repository access.");
  }
  const nlohmann::json& pull_request = answer.at(at);
  const std::string address = pull_request_web_address(repository, number);
  constexpr std::string_view kIdentity = "GitHub returned an unexpected pull request identity.";
  if (VM_TRY(require_u64_field(pull_request, "number", "pull request")) != number) {
    return Failure(std::string(kIdentity));
  }
  // GitHub may spell the owner or name in another case than the request did.
  std::string url = VM_TRY(require_string_field(pull_request, "url", "pull request"));
  if (!text::equals_ignoring_ascii_case(url, address)) return Failure(std::string(kIdentity));

  PullRequestDetails details;
  // Must precede the last review and the behind count, which both compare against it.
  details.headSha = VM_TRY(require_commit_id_field(pull_request, "headRefOid"));
  LastReview last_review = VM_TRY(read_last_review(pull_request, details.headSha));
  details.lastReviewAt = std::move(last_review.at);
  details.updatedSinceReview = last_review.updated_since;
  details.reviewers = VM_TRY(read_reviewers(pull_request));
  // Comment addresses are compared with the address GitHub should give, byte for byte.
  details.threads = VM_TRY(read_unresolved_threads(pull_request, address + "#"));
  VM_TRY(read_summary(pull_request, details));
  // The count was computed for the head in the request. If the branch has been pushed to since,
  // the answer's head differs and behindBy stays empty instead of describing an older commit.
  if (text::equals_ignoring_ascii_case(details.headSha, head_sha)) {
    details.behindBy = VM_TRY(read_behind_by(pull_request));
  }
  VM_TRY(read_texts(pull_request, details));
  details.reviewersComplete = VM_TRY(connection_complete(pull_request, "latestOpinionatedReviews"));
  // The reviewers come from two lists, so the flag is true only if both are complete: a full set
  // of verdicts with a cut-off request list gives false.
  if (details.reviewersComplete) {
    details.reviewersComplete = VM_TRY(connection_complete(pull_request, "reviewRequests"));
  }
  details.threadsComplete = VM_TRY(connection_complete(pull_request, "reviewThreads"));
  return details;
}

GhResult<PullRequestDetails> query_hosting_pr_details_work(const std::string& repository,
                                                           std::uint64_t number,
                                                           const std::string& head_sha) {
  auto gh = locate_gh_executable();
  if (!gh) return Failure(gh_not_found_message());
  // Wrapped in a lambda so that a failed run and a failed parse both reach record_gh_result below.
  // Returning directly from either would leave the attempt without evidence.
  auto details = [&]() -> GhResult<PullRequestDetails> {
    Json answer = VM_TRY(
        run_gh_graphql_query(*gh, build_pull_request_details_query(repository, number, head_sha),
                             kPullRequestQueryDeadline));
    return parse_pull_request_details(answer, repository, number, head_sha);
  }();
  record_gh_result(*gh, kDetailsEvidence, details);
  return details;
}

}  // namespace vellumark::hosting
