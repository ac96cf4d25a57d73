/*
 * Fetches the behind count and the unresolved comment count for a batch of pull requests with a
 * single GraphQL query. Each request becomes a block aliased by its position, and the answer is
 * read back by the same positions, so building and reading must walk one unchanged list.
 * Throughout the reading, an absent key is a failure, because the shape is not the one asked for,
 * while a null is an accepted answer that leaves the count empty. One failing block fails the
 * whole batch.
 */
#include "hosting/pr_details/pull_request_comparisons.h"

#include <array>
#include <limits>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/github_host.h"
#include "hosting/graphql_fields.h"
#include "hosting/graphql_text.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

constexpr GhEvidenceRule kComparisonEvidence{
    .capability = "gh_pr_comparison_graphql",
    .supported = "GitHub branch comparison and review thread fields passed validation.",
    .unsupported =
        "GitHub returned an unexpected branch comparison or review thread response shape.",
    .unverified =
        "Pull request comparisons and review threads could not be verified; check access, "
        "network, or rate limits.",
    .unsupported_words = kPullRequestReaderUnsupportedWords,
};

// Walks ref, compare and behindBy, telling null from absent at the first two steps. A block with
// "ref": null gives no count, a block without "ref" fails, and {"ref": {"compare": {"behindBy":
// 3}}} gives 3. A null behindBy fails, since by then a comparison exists and must carry its
// number.
GhResult<std::optional<std::uint64_t>> read_behind_count(const nlohmann::json& block) {
  const nlohmann::json* ref = find_member(block, "ref");
  if (ref == nullptr) return Failure("GitHub comparison response was missing target ref.");
  if (ref->is_null()) return std::nullopt;
  const nlohmann::json* compare = find_member(*ref, "compare");
  if (compare == nullptr) return Failure("GitHub comparison response was missing comparison.");
  if (compare->is_null()) return std::nullopt;
  const nlohmann::json* behind = find_member(*compare, "behindBy");
  if (behind == nullptr || !behind->is_number_unsigned()) {
    return Failure("GitHub comparison returned an unexpected behind count.");
  }
  return behind->get<std::uint64_t>();
}

// Sums totalCount over the unresolved threads, so the figure counts comments and not threads:
// unresolved threads with 2 and 3 comments beside a resolved one with 9 give 5. An empty node list
// gives 0, which differs from the empty result for a null pull request.
GhResult<std::optional<std::uint64_t>> read_unresolved_comment_count(const nlohmann::json& block) {
  const nlohmann::json* pull_request = find_member(block, "pullRequest");
  if (pull_request == nullptr) {
    return Failure("GitHub comparison response was missing pull request.");
  }
  if (pull_request->is_null()) return std::nullopt;
  const nlohmann::json* threads = find_member(*pull_request, "reviewThreads");
  if (threads == nullptr) return Failure("GitHub comparison response was missing review threads.");
  const nlohmann::json* page = find_member(*threads, "pageInfo");
  const nlohmann::json* more = page != nullptr ? find_member(*page, "hasNextPage") : nullptr;
  if (more == nullptr || !more->is_boolean()) {
    return Failure("GitHub review threads were missing pagination.");
  }
  // Checked before the page flag is acted on, so a malformed answer fails even when there are
  // further pages and no sum would be given.
  const nlohmann::json* nodes = find_member(*threads, "nodes");
  if (nodes == nullptr || !nodes->is_array()) {
    return Failure("GitHub review threads were missing nodes.");
  }
  // Past the first 100 threads the sum would be a guess.
  if (more->get<bool>()) return std::nullopt;
  std::uint64_t sum = 0;
  for (const nlohmann::json& thread : *nodes) {
    const nlohmann::json* resolved = find_member(thread, "isResolved");
    if (resolved == nullptr || !resolved->is_boolean()) {
      return Failure("GitHub review thread was missing resolution state.");
    }
    // Skipped before the comments are read, so a resolved thread's comment count is neither needed
    // nor validated.
    if (resolved->get<bool>()) continue;
    const nlohmann::json* comments = find_member(thread, "comments");
    const nlohmann::json* total =
        comments != nullptr ? find_member(*comments, "totalCount") : nullptr;
    if (total == nullptr || !total->is_number_unsigned()) {
      return Failure("GitHub review thread was missing comment count.");
    }
    std::uint64_t count = total->get<std::uint64_t>();
    // Compares against the room left, because sum + count would wrap around before it could be
    // tested.
    if (count > std::numeric_limits<std::uint64_t>::max() - sum) {
      return Failure("GitHub unresolved comment count exceeded the supported range.");
    }
    sum += count;
  }
  return sum;
}

}  // namespace

// The aliases keep the blocks apart: without them, several repository fields with different
// arguments would conflict within one GraphQL selection. Requests 0 and 1 answer under pr0 and
// pr1, even when both name the same repository.
GhResult<std::string> build_comparison_query(
    const std::vector<HostingPrComparisonRequest>& requests) {
  std::string blocks;
  for (std::size_t position = 0; position < requests.size(); ++position) {
    const HostingPrComparisonRequest& request = requests[position];
    // Splits at the first slash: "octo/app" gives owner "octo" and name "app".
    std::size_t slash = request.repository.find('/');
    if (slash == std::string::npos) return Failure("Unsupported GitHub repository mapping.");
    if (!blocks.empty()) blocks += ' ';
    // Doubled braces are fmt's escape for literal ones. The texts go through graphql_string, while
    // position and number are integers and are written as they are.
    blocks += fmt::format(
        "pr{}: repository(owner: {}, name: {}) {{ ref(qualifiedName: {}) {{ compare(headRef: {}) "
        "{{ behindBy }} }} pullRequest(number: {}) {{ reviewThreads(first: 100) {{ nodes {{ "
        "isResolved comments {{ totalCount }} }} pageInfo {{ hasNextPage }} }} }} }}",
        position, graphql_string(request.repository.substr(0, slash)),
        graphql_string(request.repository.substr(slash + 1)),
        graphql_string("refs/heads/" + request.base_ref_name), graphql_string(request.head_sha),
        request.number);
  }
  return fmt::format("query {{ {} }}", blocks);
}

GhResult<PullRequestComparison> read_comparison_result(const nlohmann::json& data,
                                                       const HostingPrComparisonRequest& request,
                                                       std::size_t position) {
  const nlohmann::json* block = find_member(data, fmt::format("pr{}", position));
  if (block == nullptr) return Failure("GitHub comparison response was missing repository data.");
  PullRequestComparison comparison;
  comparison.repository = request.repository;
  comparison.number = request.number;
  // A null repository still yields a row with its repository and number, so the result keeps one
  // entry per request.
  if (block->is_null()) return comparison;
  comparison.behindBy = VM_TRY(read_behind_count(*block));
  comparison.unresolvedCommentCount = VM_TRY(read_unresolved_comment_count(*block));
  return comparison;
}

GhResult<std::vector<PullRequestComparison>> query_hosting_pr_comparisons_work(
    const std::vector<HostingPrComparisonRequest>& requests) {
  auto gh = locate_gh_executable();
  if (!gh) return Failure(gh_not_found_message());
  // The lambda gathers the failures of building, running and reading into one result, so the
  // evidence below is recorded once for success and failure alike. When gh is not found, the
  // function has already returned and records nothing.
  auto comparisons = [&]() -> GhResult<std::vector<PullRequestComparison>> {
    std::string query = VM_TRY(build_comparison_query(requests));
    Json answer = VM_TRY(run_gh_graphql_query(*gh, query, kPullRequestQueryDeadline));
    const nlohmann::json* data = find_member(answer, "data");
    if (data == nullptr) return Failure("GitHub comparison response was missing data.");
    std::vector<PullRequestComparison> read;
    read.reserve(requests.size());
    for (std::size_t position = 0; position < requests.size(); ++position) {
      read.push_back(VM_TRY(read_comparison_result(*data, requests[position], position)));
    }
    return read;
  }();
  record_gh_result(*gh, kComparisonEvidence, comparisons);
  return comparisons;
}

}  // namespace vellumark::hosting
