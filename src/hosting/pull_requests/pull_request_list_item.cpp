/*
 * Turns one pull request node of the inbox search into a list item, or into nothing when its owner
 * is out of scope. read_pull_request_list_item drives the work and stops at the first defect, so
 * the order of its steps decides which defect is reported. Some steps also depend on earlier ones:
 * reviewers are read after the verdict counts have checked the shared review list, and the last
 * review after the head commit. Optional members keep "unknown" apart from zero or false. The role
 * whose search found the node finally settles some of the viewer flags.
 */
#include "hosting/pull_requests/pull_request_list_item.h"

#include <algorithm>
#include <array>
#include <map>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"
#include "hosting/pull_requests/reviewer_verdicts.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {

// The plain members, read after the repository, reviews, labels, assignees, state and head,
// which are checked by hand.
constexpr auto gh_reading(records::Tag<PullRequestListItem>) {
  using I = PullRequestListItem;
  return records::describe<I>(
      "pull request", gh_required("number", &I::number), gh_required("title", &I::title),
      gh_required("bodyText", &I::bodyText), gh_required("url", &I::url),
      gh_required("isDraft", &I::draft), gh_required("createdAt", &I::createdAt),
      gh_required("updatedAt", &I::updatedAt), gh_required("additions", &I::additions),
      gh_required("deletions", &I::deletions), gh_required("baseRefName", &I::baseRefName));
}

namespace {

using Failure = std::unexpected<std::string>;
using Json = nlohmann::json;

constexpr std::array<std::string_view, 3> kMergeableStates{"MERGEABLE", "CONFLICTING", "UNKNOWN"};
constexpr std::array<std::string_view, 3> kListedReviewDecisions{"REVIEW_REQUIRED",
                                                                 "CHANGES_REQUESTED", "APPROVED"};
// Mirrors the states that the inbox query asks for in `reviews(last: 1, ...)`. A state added there
// must be added here, or the node that carries it fails.
constexpr std::array<std::string_view, 3> kSubmittedVerdicts{"APPROVED", "COMMENTED",
                                                             "CHANGES_REQUESTED"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view text) {
  // The match is exact, including letter case.
  return std::find(values.begin(), values.end(), text) != values.end();
}

// A boolean `hasNextPage` in the list's `pageInfo`.
std::optional<bool> has_next_page(const Json& list) {
  const Json* page_info = find_member(list, "pageInfo");
  const Json* next = page_info != nullptr ? find_member(*page_info, "hasNextPage") : nullptr;
  // Unset means that the pagination is absent or malformed, which the callers here turn into a
  // failure; it does not mean "no further page".
  if (next == nullptr || !next->is_boolean()) return std::nullopt;
  return next->get<bool>();
}

// An unset count means unknown, which is different from a count of zero.
struct VerdictCounts {
  std::optional<std::uint64_t> approvals;
  std::optional<std::uint64_t> changes_requested;
};

GhResult<VerdictCounts> read_verdict_counts(const Json* opinionated) {
  // An absent or null list gives unknown counts, not an error.
  if (opinionated == nullptr || opinionated->is_null()) return VerdictCounts{};
  const Json* nodes = find_member(*opinionated, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub pull request was missing review nodes.");
  }
  std::optional<bool> more = has_next_page(*opinionated);
  if (!more) return Failure("GitHub pull request was missing review pagination.");
  // With a further page the nodes at hand would undercount, so both counts stay unknown instead of
  // showing a partial number.
  if (*more) return VerdictCounts{};
  // Nodes in the states APPROVED, APPROVED and CHANGES_REQUESTED give 2 approvals and 1 change
  // request. A node without a text state is passed over here and left for read_reviewers to judge.
  auto count = [&](std::string_view state) {
    return static_cast<std::uint64_t>(
        std::count_if(nodes->begin(), nodes->end(), [&](const Json& n) {
          const Json* s = find_member(n, "state");
          return s != nullptr && s->is_string() && s->get_ref<const std::string&>() == state;
        }));
  };
  return VerdictCounts{count("APPROVED"), count("CHANGES_REQUESTED")};
}

struct ReviewerReading {
  std::vector<PullRequestReviewer> reviewers;
  bool complete = false;
  bool requested_from_viewer = false;
};

// Merges three lists into one verdict per name, and their order sets the precedence. Opinionated
// reviews go in first, latest reviews only fill in names still absent, and open requests overwrite
// both with PENDING. Someone who approved and was then asked again therefore shows as PENDING.
// Swapping the passes would change the outcome.
GhResult<ReviewerReading> read_reviewers(const Json& node, std::string_view viewer) {
  ReviewerVerdicts verdicts;
  ReviewerReading reading;
  const Json* opinionated = find_member(node, "latestOpinionatedReviews");
  if (opinionated != nullptr && !opinionated->is_null()) {
    std::optional<bool> more = has_next_page(*opinionated);
    if (!more) return Failure("GitHub pull request was missing review pagination.");
    // This is the only place that can set `complete` to true; the later lists can only clear it.
    // If the opinionated reviews are absent or null, the reading stays incomplete.
    reading.complete = !*more;
    // `nodes` is used without a check because read_verdict_counts has already refused this same
    // member when it is not an array. That call must stay ahead of this function.
    for (const Json& review : *find_member(*opinionated, "nodes")) {
      std::string state = VM_TRY(require_string_field(review, "state", "review"));
      if (!is_review_verdict(state))
        return Failure("GitHub review returned an unexpected verdict.");
      // A review without an author login has no name to file it under, so it is skipped, but only
      // after its verdict has been checked.
      if (auto login = author_login(review)) verdicts.replace(*login, std::move(state));
    }
  }

  const Json* latest = find_member(node, "latestReviews");
  if (latest == nullptr) return Failure("GitHub pull request was missing latest reviews.");
  if (!latest->is_null()) {
    std::optional<bool> more = has_next_page(*latest);
    if (!more) return Failure("GitHub pull request was missing latest review pagination.");
    if (*more) reading.complete = false;
    const Json* nodes = find_member(*latest, "nodes");
    if (nodes == nullptr || !nodes->is_array()) {
      return Failure("GitHub pull request was missing latest review nodes.");
    }
    for (const Json& review : *nodes) {
      std::string state = VM_TRY(require_string_field(review, "state", "latest review"));
      if (!is_review_verdict(state)) {
        return Failure("GitHub latest review returned an unexpected verdict.");
      }
      // Keeps the opinionated verdict where one exists, so a later plain comment does not hide an
      // approval.
      if (auto login = author_login(review)) verdicts.insert_if_absent(*login, state);
    }
  }

  const Json* requests = find_member(node, "reviewRequests");
  if (requests == nullptr) return Failure("GitHub pull request was missing review requests.");
  std::optional<bool> more = has_next_page(*requests);
  if (!more) return Failure("GitHub pull request was missing review request pagination.");
  if (*more) reading.complete = false;
  const Json* nodes = find_member(*requests, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub pull request was missing review request nodes.");
  }
  for (const Json& request : *nodes) {
    const Json* reviewer = find_member(request, "requestedReviewer");
    // A request without a reviewer is skipped and does not clear `complete`.
    if (reviewer == nullptr || reviewer->is_null()) continue;
    std::string type = VM_TRY(require_string_field(*reviewer, "__typename", "requested reviewer"));
    std::string name;
    if (type == "User" || type == "Bot") {
      name = VM_TRY(require_string_field(*reviewer, "login", "requested reviewer"));
      // Only a user can be the viewer. A bot or team of the same name does not count, nor does a
      // request to a team the viewer may belong to.
      if (type == "User" && text::equals_ignoring_ascii_case(name, viewer)) {
        reading.requested_from_viewer = true;
      }
    } else if (type == "Team") {
      name = VM_TRY(require_string_field(*reviewer, "slug", "requested team"));
    } else {
      // The query selects a name only for users, bots and teams, so for another type there is
      // nothing to show and the request is skipped.
      continue;
    }
    verdicts.replace(std::move(name), "PENDING");
  }
  reading.reviewers = std::move(verdicts).sorted();
  return reading;
}

// The members are all unset when there is no submitted review. `updated_since` can also be unset
// alone, when the review names no commit.
struct ListedLastReview {
  std::optional<std::string> at;
  std::optional<std::string> verdict;
  std::optional<bool> updated_since;
};

GhResult<ListedLastReview> read_listed_last_review(const Json& node, std::string_view head) {
  const Json* reviews = find_member(node, "reviews");
  if (reviews == nullptr) return ListedLastReview{};
  const Json* nodes = find_member(*reviews, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub pull request returned invalid review history.");
  }
  if (nodes->empty()) return ListedLastReview{};
  // The query asks for the last review only, so the back of the list is the newest one it
  // returned.
  const Json& last = nodes->back();
  ListedLastReview review;
  review.at = VM_TRY(require_string_field(last, "submittedAt", "latest submitted review"));
  review.verdict = VM_TRY(require_string_field(last, "state", "latest submitted review"));
  if (!one_of(kSubmittedVerdicts, *review.verdict)) {
    return Failure("GitHub returned an unexpected submitted review verdict.");
  }
  const Json* commit = find_member(last, "commit");
  if (commit != nullptr && !commit->is_null()) {
    std::string oid = VM_TRY(require_string_field(*commit, "oid", "review commit"));
    // True when the head is no longer the reviewed commit: review on `ab12` and head `cd34` give
    // true, equal ids give false. The texts are compared as received, without folding letter case.
    review.updated_since = oid != head;
  }
  return review;
}

GhResult<std::optional<std::uint64_t>> read_linked_issue_count(const Json& node) {
  const Json* references = find_member(node, "closingIssuesReferences");
  // An absent member leaves the count unknown, but a present one must hold a non-negative integer;
  // a null or text total is a failure.
  if (references == nullptr) return std::optional<std::uint64_t>();
  const Json* total = find_member(*references, "totalCount");
  if (total == nullptr || !total->is_number_unsigned()) {
    return Failure("GitHub pull request returned an invalid linked issue count.");
  }
  return std::optional<std::uint64_t>(total->get<std::uint64_t>());
}

}  // namespace

GhResult<PullRequestLabel> read_pull_request_label(const nlohmann::json& node) {
  PullRequestLabel label;
  label.color = VM_TRY(require_string_field(node, "color", "label"));
  // Expects six hexadecimal digits without a leading `#`: `d73a4a` passes, while `#d73a4` has the
  // right length but fails on its first character.
  if (label.color.size() != 6 ||
      !std::all_of(label.color.begin(), label.color.end(), text::is_ascii_hex_digit)) {
    return Failure("GitHub label returned an invalid color.");
  }
  label.name = VM_TRY(require_string_field(node, "name", "label"));
  return label;
}

// Expects an array, which read_pull_request_list_item checks before the call. One node without a
// login fails the whole list, so no assignee is silently lost.
GhResult<std::vector<std::string>> read_assignee_logins(const nlohmann::json& nodes) {
  std::vector<std::string> logins;
  logins.reserve(nodes.size());
  for (const Json& node : nodes)
    logins.push_back(VM_TRY(require_string_field(node, "login", "assignee")));
  return logins;
}

// Three outcomes are possible: an item, an empty optional for a node outside the scope, and a
// failure. A caller must not take the empty optional for an error.
GhResult<std::optional<PullRequestListItem>> read_pull_request_list_item(
    const nlohmann::json& node, std::string_view role, std::string_view viewer,
    const InboxScopeTest& in_scope) {
  PullRequestListItem item;
  item.author = author_login(node).value_or("Unknown");
  const Json* repository = find_member(node, "repository");
  auto name_with_owner =
      repository != nullptr ? optional_string_field(*repository, "nameWithOwner") : std::nullopt;
  if (!name_with_owner) return Failure("GitHub pull request was missing repository name.");
  item.repository = std::move(*name_with_owner);
  // For `octo/site` the slash is at 4, so the owner is `octo`. Without a slash the whole text is
  // taken as the owner.
  const std::string_view owner =
      std::string_view(item.repository).substr(0, item.repository.find('/'));
  // The scope is tested before the remaining members, so a node out of scope is left out even when
  // those are defective.
  if (!in_scope(owner)) return std::optional<PullRequestListItem>();

  const Json* rollup = find_member(node, "statusCheckRollup");
  // Checks are optional: without a rollup, or without a state in it, the member stays unset.
  if (rollup != nullptr) item.checks = optional_string_field(*rollup, "state");
  item.mergeable = VM_TRY(require_string_field(node, "mergeable", "pull request"));
  if (!one_of(kMergeableStates, item.mergeable)) {
    return Failure("GitHub pull request returned an unexpected mergeable state.");
  }
  // A pull request may have no decision, so only a text that is present is held against the known
  // ones.
  if (auto decision = optional_string_field(node, "reviewDecision")) {
    if (!one_of(kListedReviewDecisions, *decision)) {
      return Failure("GitHub pull request returned an unexpected review decision.");
    }
    item.reviewDecision = std::move(decision);
  }
  // Must run before read_reviewers, which relies on the check of the opinionated review nodes made
  // here.
  VerdictCounts counts = VM_TRY(read_verdict_counts(find_member(node, "latestOpinionatedReviews")));
  item.approvalCount = counts.approvals;
  item.changesRequestedCount = counts.changes_requested;
  ReviewerReading reviewers = VM_TRY(read_reviewers(node, viewer));
  item.reviewers = std::move(reviewers.reviewers);
  item.reviewersComplete = reviewers.complete;
  item.reviewRequestedFromViewer = reviewers.requested_from_viewer;

  const Json* labels = find_member(node, "labels");
  const Json* label_nodes = labels != nullptr ? find_member(*labels, "nodes") : nullptr;
  if (label_nodes == nullptr || !label_nodes->is_array()) {
    return Failure("GitHub pull request was missing labels.");
  }
  for (const Json& label : *label_nodes)
    item.labels.push_back(VM_TRY(read_pull_request_label(label)));
  const Json* assignees = find_member(node, "assignees");
  const Json* assignee_nodes = assignees != nullptr ? find_member(*assignees, "nodes") : nullptr;
  if (assignee_nodes == nullptr || !assignee_nodes->is_array()) {
    return Failure("GitHub pull request was missing assignees.");
  }
  item.assignees = VM_TRY(read_assignee_logins(*assignee_nodes));
  // The `assigned` search has already established the assignment, so the comparison of logins
  // matters for nodes found through another role.
  item.assignedToViewer =
      role == "assigned" ||
      std::any_of(item.assignees.begin(), item.assignees.end(), [&](const std::string& login) {
        return text::equals_ignoring_ascii_case(login, viewer);
      });

  const Json* closed_at = find_member(node, "closedAt");
  // Null is valid for an open pull request, but the member itself must be present.
  if (closed_at == nullptr || !(closed_at->is_null() || closed_at->is_string())) {
    return Failure("GitHub pull request was missing closedAt.");
  }
  if (closed_at->is_string()) item.closedAt = closed_at->get<std::string>();
  item.state = VM_TRY(require_string_field(node, "state", "pull request"));
  // A closed or merged pull request needs its closing time. Other states pass, with or without
  // one.
  if ((item.state == "CLOSED" || item.state == "MERGED") && !item.closedAt) {
    return Failure("GitHub closed pull request was missing closedAt.");
  }
  // Read before the last review, which is compared with this commit to fill updatedSinceReview.
  item.headSha = VM_TRY(require_string_field(node, "headRefOid", "pull request"));
  ListedLastReview last = VM_TRY(read_listed_last_review(node, item.headSha));
  item.lastReviewAt = std::move(last.at);
  item.lastReviewVerdict = std::move(last.verdict);
  item.updatedSinceReview = last.updated_since;

  // Fills the members described in gh_reading. Coming this late, a defect in one of them is
  // reported only if the checks above found none.
  VM_TRY(read_gh_members(node, item));
  item.linkedIssueCount = VM_TRY(read_linked_issue_count(node));

  // The `review` search asks for requests to the viewer, so its result stands even if the request
  // list read above did not show the viewer. Under other roles the value from read_reviewers is
  // kept.
  if (role == "review") item.reviewRequestedFromViewer = true;
  // The author's login is compared as well, so the viewer's own pull request is recognised under
  // any role.
  item.createdByViewer =
      role == "authored" || text::equals_ignoring_ascii_case(item.author, viewer);
  // Taken from the role alone: an item found as `authored` has this false, although its author is
  // the viewer.
  item.involvedViewer = role == "involved";
  return std::optional<PullRequestListItem>(std::move(item));
}

}  // namespace vellumark::hosting
