/*
 * Writes the two queries for merged pull requests and turns their answers into checked records.
 * The markers query lists a repository's merged pull requests, while the update query searches a
 * merge window; each has its own parser, which confirms the repository before handing the node
 * list to the shared read_connection. That function calls read_merged_node for each node and then
 * reads the pagination. A node ends as a record, as a silent drop that clears records_complete, or
 * as a failure that ends the whole page. The failure texts matter beyond display, since the caller
 * of these parsers sorts failures by their wording.
 */
#include "hosting/pull_requests/merged_pull_request_pages.h"

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"
#include "hosting/github_host.h"
#include "hosting/graphql_text.h"
#include "hosting/repository_identity.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;
using Json = nlohmann::json;

// Must match `first: 50` in kUpdateTemplate: parse_merged_update_page refuses a larger page, so
// raising only the number in the query would make full pages fail.
constexpr std::size_t kMaxUpdateNodes = 50;
constexpr std::string_view kMergedLabel = "merged pull request";

// The node members here and in kUpdateTemplate feed the same read_merged_node, so a member it
// requires has to be asked for in both.
constexpr std::string_view kMarkersTemplate =
    "query { repository(owner: {}, name: {}) { nameWithOwner pullRequests(states: MERGED, "
    "first: 100, after: {}, orderBy: { field: UPDATED_AT, direction: DESC }) { nodes { number "
    "url title merged mergedAt createdAt headRefName headRefOid baseRefName headRepository { "
    "nameWithOwner } author { login } mergeCommit { oid } commits(last: 1) { nodes { commit { "
    "oid } } } } pageInfo { hasNextPage endCursor } } } }";

// Search nodes do not sit under a repository member, so each one names its own repository for
// parse_merged_update_page to compare.
constexpr std::string_view kUpdateTemplate =
    "query { search(query: {}, type: ISSUE, first: 50, after: {}) { nodes { ... on PullRequest "
    "{ repository { nameWithOwner } number url title merged mergedAt createdAt headRefName "
    "headRefOid baseRefName headRepository { nameWithOwner } author { login } mergeCommit { oid "
    "} commits(last: 1) { nodes { commit { oid } } } } } pageInfo { hasNextPage endCursor } } }";

// One node: the record, none when the node is dropped, or the first defect.
GhResult<std::optional<MergedPullRequest>> read_merged_node(const Json& node,
                                                            std::string_view repository) {
  using Dropped = std::optional<MergedPullRequest>;
  using M = MergedPullRequest;
  // The plain members, in three runs between the checks by hand: read in this order, the first
  // defect of a node is the one reported.
  static constexpr auto kIdentity = records::describe<M>(
      kMergedLabel, gh_required("number", &M::number), gh_required("url", &M::url));
  static constexpr auto kBranches =
      records::describe<M>(kMergedLabel, gh_required("headRefName", &M::branch),
                           gh_required("baseRefName", &M::targetBranchName));
  static constexpr auto kTexts = records::describe<M>(kMergedLabel, gh_required("title", &M::title),
                                                      gh_required("createdAt", &M::createdAt));
  // Both queries ask for merged pull requests only, so anything but a true boolean fails the page
  // instead of dropping the node.
  const Json* merged = find_member(node, "merged");
  if (merged == nullptr || !merged->is_boolean() || !merged->get<bool>()) {
    return Failure("GitHub returned an unexpected unmerged pull request.");
  }
  MergedPullRequest record;
  record.state = "merged";
  VM_TRY(read_gh_members(node, record, kIdentity));
  // Needs the number and url that kIdentity has just filled. For repository `o/r` and number 7 the
  // path must be `/o/r/pull/7` on the GitHub host, in any letter case.
  const std::string expected_url =
      fmt::format("https://{}/{}/pull/{}", kGithubHost, repository, record.number);
  if (!text::equals_ignoring_ascii_case(record.url, expected_url)) {
    return Failure("GitHub returned an unexpected merged pull request URL.");
  }
  record.headSha = VM_TRY(require_merged_commit_id(node, "headRefOid"));
  const Json* commits = find_member(node, "commits");
  const Json* commit_nodes = commits != nullptr ? find_member(*commits, "nodes") : nullptr;
  if (commit_nodes == nullptr || !commit_nodes->is_array()) {
    return Failure("GitHub was missing merged pull request commits.");
  }
  // The queries ask for the last commit only, so one entry is expected. With an empty list the
  // head cannot be confirmed, and the node is dropped.
  if (commit_nodes->size() != 1) return Dropped();
  const Json* last_commit = find_member(commit_nodes->front(), "commit");
  if (last_commit == nullptr) return Failure("GitHub was missing a pull request commit.");
  // Both ids come from require_merged_commit_id in lower case, so a plain comparison is enough. A
  // dropped node skips the checks that follow, so defects in its later members are not reported.
  if (VM_TRY(require_merged_commit_id(*last_commit, "oid")) != record.headSha) return Dropped();
  const Json* merge_commit = find_member(node, "mergeCommit");
  if (merge_commit == nullptr) return Failure("GitHub was missing merge commit data.");
  // Null is an answer and drops the node, while an absent member means the answer lacks its
  // expected shape and is a failure.
  if (merge_commit->is_null()) return Dropped();
  const Json* head_repository = find_member(node, "headRepository");
  if (head_repository == nullptr) return Failure("GitHub was missing source repository data.");
  // Here null keeps the record and leaves sourceRepository unset; only an absent member fails.
  if (!head_repository->is_null()) {
    std::string source =
        VM_TRY(require_string_field(*head_repository, "nameWithOwner", "source repository"));
    record.merged.sourceRepository = VM_TRY(validate_github_repository(source));
  }
  VM_TRY(read_gh_members(node, record, kBranches));
  if (record.branch.empty() || record.targetBranchName.empty()) {
    return Failure("GitHub was missing a branch name.");
  }
  VM_TRY(read_gh_members(node, record, kTexts));
  const Json* author = find_member(node, "author");
  // An author without a readable login does not fail the node; the placeholder is stored instead.
  record.author = (author != nullptr ? optional_string_field(*author, "login") : std::nullopt)
                      .value_or("Deleted user");
  record.merged.sha = VM_TRY(require_merged_commit_id(*merge_commit, "oid"));
  record.merged.mergedAt = VM_TRY(require_string_field(node, "mergedAt", kMergedLabel));
  // Stores the caller's spelling of the repository, not GitHub's, which may differ in letter case.
  record.merged.repository = std::string(repository);
  return std::optional<MergedPullRequest>(std::move(record));
}

// The pull request connection of the requested repository: its nodes and its page.
GhResult<MergedPullRequestPage> read_connection(const Json& connection,
                                                std::string_view repository) {
  const Json* nodes = find_member(connection, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub was missing merged pull request nodes.");
  }
  MergedPullRequestPage page;
  page.records.reserve(nodes->size());
  for (const Json& node : *nodes) {
    std::optional<MergedPullRequest> record = VM_TRY(read_merged_node(node, repository));
    if (record) page.records.push_back(std::move(*record));
  }
  // Dropped nodes show up here as a difference in size: 50 nodes with 48 records give false. An
  // empty node list gives true.
  page.records_complete = page.records.size() == nodes->size();
  const Json* page_info = find_member(connection, "pageInfo");
  if (page_info == nullptr) return Failure("GitHub was missing merged PR pagination.");
  const Json* more = find_member(*page_info, "hasNextPage");
  if (more == nullptr || !more->is_boolean()) {
    return Failure("GitHub was missing merged PR pagination state.");
  }
  // endCursor is read only when a further page is reported. An empty one is refused, so a set
  // next_cursor always holds text to continue from.
  if (more->get<bool>()) {
    std::string end = VM_TRY(require_string_field(*page_info, "endCursor", "merged PR pagination"));
    if (end.empty()) return Failure("GitHub returned an unexpected empty cursor.");
    page.next_cursor = std::move(end);
  }
  return page;
}

}  // namespace

std::string build_merged_markers_query(std::string_view owner, std::string_view name,
                                       const std::optional<std::string>& cursor) {
  return fill_graphql_template(
      kMarkersTemplate, {graphql_string(owner), graphql_string(name), graphql_cursor(cursor)});
}

std::string build_merged_update_query(std::string_view repository, std::string_view since,
                                      std::string_view until,
                                      const std::optional<std::string>& cursor) {
  // The window ends go into the text unchanged, so they must already have the form that
  // validate_merged_update_window accepts.
  const std::string search = fmt::format("repo:{} is:pr is:merged merged:{}..{} sort:created-asc",
                                         repository, since, until);
  return fill_graphql_template(kUpdateTemplate, {graphql_string(search), graphql_cursor(cursor)});
}

GhResult<std::string> require_merged_commit_id(const nlohmann::json& object, std::string_view key) {
  std::string id = VM_TRY(require_string_field(object, key, "merged pull request commit"));
  if (!text::is_hex_commit_id(id))
    return Failure("GitHub returned an unexpected merged pull request commit ID.");
  // One spelling per commit lets ids be compared directly, as read_merged_node does with the head
  // and the last commit.
  return text::ascii_lowercase(id);
}

GhResult<MergedPullRequestPage> parse_merged_pull_requests_page(const nlohmann::json& answer,
                                                                std::string_view repository) {
  const Json* data = find_member(answer, "data");
  const Json* found = data != nullptr ? find_member(*data, "repository") : nullptr;
  if (found == nullptr) return Failure("GitHub was missing repository data.");
  std::string name = VM_TRY(require_string_field(*found, "nameWithOwner", "repository"));
  // An answer under another name, as could follow a rename, is refused, because the records would
  // otherwise be stored under the requested name.
  if (!text::equals_ignoring_ascii_case(name, repository)) {
    return Failure("GitHub returned an unexpected repository identity.");
  }
  const Json* pull_requests = find_member(*found, "pullRequests");
  if (pull_requests == nullptr) return Failure("GitHub was missing merged pull requests.");
  return read_connection(*pull_requests, repository);
}

GhResult<MergedPullRequestPage> parse_merged_update_page(const nlohmann::json& answer,
                                                         std::string_view repository) {
  const Json* data = find_member(answer, "data");
  const Json* search = data != nullptr ? find_member(*data, "search") : nullptr;
  if (search == nullptr) return Failure("GitHub was missing merged-PR search data.");
  const Json* nodes = find_member(*search, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub was missing merged-PR search nodes.");
  }
  if (nodes->size() > kMaxUpdateNodes) {
    return Failure("GitHub returned an unexpected merged-PR update page size.");
  }
  // All nodes are matched to the repository before the first is read, since read_connection does
  // not look at this member. One foreign node refuses the page.
  for (const Json& node : *nodes) {
    const Json* node_repository = find_member(node, "repository");
    auto name = node_repository != nullptr
                    ? optional_string_field(*node_repository, "nameWithOwner")
                    : std::nullopt;
    if (!name) return Failure("GitHub was missing update repository identity.");
    if (!text::equals_ignoring_ascii_case(*name, repository)) {
      return Failure("GitHub returned an unexpected update repository identity.");
    }
  }
  // The search result read as the pull request connection of the requested repository.
  return read_connection(*search, repository);
}

}  // namespace vellumark::hosting
