/*
 * Checks the query that fetches, for a list of pull requests at once, how far each head is behind
 * its base and how many comments sit in unresolved threads. One GraphQL document carries a block
 * per request, named pr0, pr1 and so on, and the answer is matched back by those names. The tests
 * start from a valid two-block answer, edit it, and compare the rows, the error and the evidence.
 * A null part makes a count unknown, whereas a missing or malformed part fails the whole list.
 */
#include "hosting/pr_details/pull_request_comparisons.h"

#include <limits>

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"
#include "hosting/json_edits.h"
#include "hosting/pr_details/pull_request_comparisons_records.h"

namespace vellumark::testing {
namespace {

using Json = nlohmann::json;
using hosting::HostingPrComparisonRequest;
using hosting::PullRequestComparison;

// Forty hex digits, the length of a full SHA-1 commit id.
const std::string kComparedHead(40, 'a');

HostingPrComparisonRequest request(std::string repository, std::uint64_t number) {
  return {.repository = std::move(repository),
          .number = number,
          .base_ref_name = "main",
          .head_sha = kComparedHead};
}

// Makes the review threads of one pull request from pairs of resolved flag and comment count, on a
// last page. Tests that need a next page edit hasNextPage afterwards.
Json threads(const std::vector<std::pair<bool, std::uint64_t>>& resolved_and_counts) {
  Json nodes = Json::array();
  for (auto [resolved, count] : resolved_and_counts) {
    nodes.push_back({{"isResolved", resolved}, {"comments", {{"totalCount", count}}}});
  }
  return {{"nodes", nodes}, {"pageInfo", {{"hasNextPage", false}}}};
}

// Block 0: 2 behind, one resolved and two unresolved threads; block 1: no such ref.
Json comparison_answer() {
  // For pr0 the unresolved threads add up to 3 + 1 = 4, and the 9 comments of the resolved thread
  // stay out. For pr1 the sum is 5 and the behind count is unknown.
  return {
      {"data",
       {{"pr0",
         {{"ref", {{"compare", {{"behindBy", 2}}}}},
          {"pullRequest", {{"reviewThreads", threads({{true, 9}, {false, 3}, {false, 1}})}}}}},
        {"pr1", {{"ref", nullptr}, {"pullRequest", {{"reviewThreads", threads({{false, 5}})}}}}}}}};
}

class PullRequestComparisonsTest : public WithStandInGh {
 protected:
  // The answer must hold a block for each request, since pr0 belongs to the first request and pr1
  // to the second.
  hosting::GhResult<std::vector<PullRequestComparison>> compare(
      const Json& answer, const std::vector<HostingPrComparisonRequest>& requests) {
    gh_.clear_responses();
    gh_.respond_to_prefix({"api", "graphql"}, GhResponse().out(answer.dump()));
    return hosting::query_hosting_pr_comparisons_work(requests);
  }
  // Lines up with comparison_answer(): position 0 is octo/hello and position 1 is octo/world.
  const std::vector<HostingPrComparisonRequest> two_{request("octo/hello", 7),
                                                     request("octo/world", 9)};
};

TEST_F(PullRequestComparisonsTest, OneQueryCarriesABlockPerRequestInOrder) {
  ASSERT_TRUE(compare(comparison_answer(), two_));
  // Rebuilds the expected text of one block from its position, repository name and number; owner,
  // base branch and head are the same in both requests.
  auto block = [](int position, const std::string& name, int number) {
    return "pr" + std::to_string(position) + ": repository(owner: \"octo\", name: \"" + name +
           "\") { ref(qualifiedName: \"refs/heads/main\") { compare(headRef: \"" + kComparedHead +
           "\") { behindBy } } pullRequest(number: " + std::to_string(number) +
           ") { reviewThreads(first: 100) { nodes { isResolved comments { totalCount } } "
           "pageInfo { hasNextPage } } } }";
  };
  // Two requests must cost one run of gh, not one run each.
  ASSERT_EQ(gh_.argvs().size(), 1U);
  EXPECT_EQ(gh_.argvs()[0], (std::vector<std::string>{"api", "graphql", "-f",
                                                      "query=query { " + block(0, "hello", 7) +
                                                          " " + block(1, "world", 9) + " }"}));
}

TEST_F(PullRequestComparisonsTest, EachBlockGivesItsRowsCounts) {
  auto read = compare(comparison_answer(), two_);
  ASSERT_TRUE(read) << read.error();
  // A null ref leaves the behind count unknown; the comments are still counted.
  EXPECT_EQ(
      records::encode(*read).value(),
      R"([{"repository":"octo/hello","number":7,"behindBy":2,"unresolvedCommentCount":4},)"
      R"({"repository":"octo/world","number":9,"behindBy":null,"unresolvedCommentCount":5}])");
  EXPECT_EQ(gh_evidence("gh_pr_comparison_graphql"),
            "supported: GitHub branch comparison and review thread fields passed validation.");
}

TEST_F(PullRequestComparisonsTest, AnswersThatPassGiveTheirValues) {
  // A hundred unresolved threads with one comment each, matching first: 100 in the query. Their
  // sum would be 100, which the case below must not report as the full count.
  Json hundred = Json::array();
  for (int i = 0; i < 100; ++i)
    hundred.push_back({{"isResolved", false}, {"comments", {{"totalCount", 1}}}});
  struct Case {
    std::string name;
    std::vector<JsonEdit> edits;
    std::optional<std::uint64_t> behind;
    std::optional<std::uint64_t> unresolved;
  };
  // An absent expected value means unknown, which differs from zero: with all threads resolved the
  // count is 0, but with a null pull request it is unknown. The two counts are independent, so a
  // null comparison still leaves the 4 comments, and a null pull request still leaves the 2
  // commits behind.
  const std::vector<Case> cases{
      {"a null block", {{"/data/pr0", nullptr}}, std::nullopt, std::nullopt},
      {"a null comparison", {{"/data/pr0/ref/compare", nullptr}}, std::nullopt, 4},
      {"a null pull request", {{"/data/pr0/pullRequest", nullptr}}, 2, std::nullopt},
      {"all threads resolved",
       {{"/data/pr0/pullRequest/reviewThreads/nodes/1/isResolved", true},
        {"/data/pr0/pullRequest/reviewThreads/nodes/2/isResolved", true}},
       2,
       0},
      // 101 threads: the first 100 and a next page; the sum would leave some out.
      {"101 threads",
       {{"/data/pr0/pullRequest/reviewThreads/nodes", hundred},
        {"/data/pr0/pullRequest/reviewThreads/pageInfo/hasNextPage", true}},
       2,
       std::nullopt},
      // A resolved thread adds nothing, whatever its count says.
      {"a resolved thread without a count",
       {{"/data/pr0/pullRequest/reviewThreads/nodes/0/comments", std::nullopt}},
       2,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json answer = comparison_answer();
    // Edits are applied in order, each to the result of the one before, starting from a fresh
    // answer for this case.
    for (const JsonEdit& edit : c.edits) answer = edited(answer, edit);
    auto read = compare(answer, two_);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->at(0).behindBy, c.behind);
    EXPECT_EQ(read->at(0).unresolvedCommentCount, c.unresolved);
    // The other block is read all the same.
    EXPECT_EQ(read->at(1).unresolvedCommentCount, 5U);
  }
}

TEST_F(PullRequestComparisonsTest, TheSamePullRequestTwiceIsTwoBlocksAndTwoRecords) {
  Json answer = comparison_answer();
  // Both blocks now hold the same data, as GitHub would answer for the same pull request asked
  // twice.
  answer["data"]["pr1"] = answer["data"]["pr0"];
  auto read = compare(answer, {request("octo/hello", 7), request("octo/hello", 7)});
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2U);
  // Equal requests are not merged: the caller gets one row per request and can match rows by
  // position.
  EXPECT_EQ(read->at(0), read->at(1));
  // Argument 3 is the query text, after "api", "graphql" and "-f".
  const std::string query = gh_.argvs().at(0).at(3);
  EXPECT_NE(query.find("pr0: repository"), std::string::npos);
  EXPECT_NE(query.find("pr1: repository"), std::string::npos);
}

TEST_F(PullRequestComparisonsTest, AFaultInAnyBlockFailsTheWholeList) {
  const std::string threads0 = "/data/pr0/pullRequest/reviewThreads";
  struct Case {
    JsonEdit edit;
    std::string failure;
    std::string status;
  };
  // Placed on thread 1, this count meets the 1 of thread 2, and the sum no longer fits in 64 bits:
  // it would wrap round to 0. The query must notice that and fail instead of giving a small wrong
  // number.
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // These edits remove members that the test above sets to null without harm, such as ref, compare
  // and pullRequest. Null is an answer GitHub may give; a missing member means the response does
  // not have the shape that was asked for. Removing pr1 also fails the list although pr0 is
  // intact.
  const std::vector<Case> cases{
      {{"/data", std::nullopt}, "GitHub comparison response was missing data.", "unsupported"},
      {{"/data/pr1", std::nullopt},
       "GitHub comparison response was missing repository data.",
       "unsupported"},
      {{"/data/pr0/ref", std::nullopt},
       "GitHub comparison response was missing target ref.",
       "unsupported"},
      {{"/data/pr0/ref/compare", std::nullopt},
       "GitHub comparison response was missing comparison.",
       "unsupported"},
      {{"/data/pr0/ref/compare/behindBy", -1},
       "GitHub comparison returned an unexpected behind count.",
       "unsupported"},
      {{"/data/pr0/pullRequest", std::nullopt},
       "GitHub comparison response was missing pull request.",
       "unsupported"},
      {{threads0, std::nullopt},
       "GitHub comparison response was missing review threads.",
       "unsupported"},
      {{threads0 + "/pageInfo", std::nullopt},
       "GitHub review threads were missing pagination.",
       "unsupported"},
      {{threads0 + "/nodes", std::nullopt},
       "GitHub review threads were missing nodes.",
       "unsupported"},
      {{threads0 + "/nodes/1/isResolved", "no"},
       "GitHub review thread was missing resolution state.",
       "unsupported"},
      {{threads0 + "/nodes/1/comments", std::nullopt},
       "GitHub review thread was missing comment count.",
       "unsupported"},
      {{threads0 + "/nodes/1/comments/totalCount", most},
       "GitHub unresolved comment count exceeded the supported range.",
       "unverified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit.pointer);
    EXPECT_EQ(compare(edited(comparison_answer(), c.edit), two_), std::unexpected(c.failure));
    // Shape faults are recorded as unsupported. The overflowing sum comes from an answer of the
    // right shape, so it is recorded as unverified.
    EXPECT_EQ(gh_evidence("gh_pr_comparison_graphql"),
              c.status == "unsupported"
                  ? "unsupported: GitHub returned an unexpected branch comparison or review "
                    "thread response shape."
                  : "unverified: Pull request comparisons and review threads could not be "
                    "verified; check access, network, or rate limits.");
  }
}

TEST_F(PullRequestComparisonsTest, ARepositoryWithoutASlashBuildsNoQuery) {
  // The canned answer is a good one, so the error can come from nothing but the repository name,
  // which has no owner and name to split.
  EXPECT_EQ(compare(comparison_answer(), {request("octo", 7)}),
            std::unexpected(std::string("Unsupported GitHub repository mapping.")));
  // The name is refused while the query is being built, before gh is started.
  EXPECT_TRUE(gh_.argvs().empty());
  // Still an attempt after gh was found.
  EXPECT_TRUE(gh_evidence("gh_pr_comparison_graphql").has_value());
}

}  // namespace
}  // namespace vellumark::testing
