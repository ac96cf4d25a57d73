/*
 * Drives load_merged_pull_requests against scripted gh answers and checks the page it returns, the
 * error text it gives and the evidence line it records. Without a time window the loader reads the
 * repository's merged list and follows cursors itself; with a window it runs one search page and
 * hands the next cursor back to the caller. A test first registers JSON bodies under the exact gh
 * argument list, then calls markers() or updates(), so the query text built here and the text the
 * loader sends have to agree. Defect cases start from one valid node and damage a single member of
 * it.
 */
#include "hosting/pull_requests/merged_pull_requests.h"

#include <functional>

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"
#include "hosting/pull_requests/merged_pull_requests_records.h"

namespace vellumark::testing {
namespace {

using hosting::MergedPullRequestsPage;
using nlohmann::json;

// Forty lower-case hex digits, the length the loader accepts; the defect cases use 3 and 39 digits
// to be refused.
const std::string kMergedHead = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kMerge = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// Builds a node that passes all checks. The members depend on each other: the url repeats the
// repository and number, and the oid of the last commit equals headRefOid. A test that changes one
// side of such a pair creates a mismatch, which is how several cases below work.
json merged_node(std::uint64_t number, const std::string& repository = "octo/hello") {
  return json{
      {"repository", {{"nameWithOwner", repository}}},
      {"number", number},
      {"url", "https://github.com/" + repository + "/pull/" + std::to_string(number)},
      {"title", "Merge me"},
      {"merged", true},
      {"mergedAt", "2026-03-01T10:00:00Z"},
      {"createdAt", "2026-02-01T10:00:00Z"},
      {"headRefName", "feature"},
      {"headRefOid", kMergedHead},
      {"baseRefName", "main"},
      {"headRepository", {{"nameWithOwner", "fork/hello"}}},
      {"author", {{"login", "mona"}}},
      {"mergeCommit", {{"oid", kMerge}}},
      {"commits", {{"nodes", {{{"commit", {{"oid", kMergedHead}}}}}}}},
  };
}

// Numbers run from first up to but not including first + count, so nodes_from(101, 100) yields 101
// to 200 and joins nodes_from(1, 100) without a gap or a duplicate.
json nodes_from(std::uint64_t first, std::uint64_t count) {
  json nodes = json::array();
  for (std::uint64_t n = first; n < first + count; ++n) nodes.push_back(merged_node(n));
  return nodes;
}

// The flag follows the presence of a cursor, not its content. An empty string therefore says that
// another page exists but gives no usable cursor, which the empty cursor case relies on; nullopt
// gives false and a null endCursor.
json page_info(const std::optional<std::string>& next) {
  return json{{"hasNextPage", next.has_value()}, {"endCursor", next ? json(*next) : json(nullptr)}};
}

// The repository name stands once, beside the list, and is the identity checked for this kind of
// answer. It can be set apart from the names inside the nodes, which the list query does not ask
// for.
json markers_answer(json nodes, const std::optional<std::string>& next,
                    const std::string& repository = "octo/hello") {
  return json{
      {"data",
       {{"repository",
         {{"nameWithOwner", repository},
          {"pullRequests", {{"nodes", std::move(nodes)}, {"pageInfo", page_info(next)}}}}}}}};
}

// A search has no enclosing repository, so here each node has to carry its own repository name.
json update_answer(json nodes, const std::optional<std::string>& next) {
  return json{{"data", {{"search", {{"nodes", std::move(nodes)}, {"pageInfo", page_info(next)}}}}}};
}

// The cursor is pasted into the query as it stands, so the caller passes GraphQL source: null for
// the first page, or a string with its quotes, such as "C1". Any change to the selected fields or
// their order in the loader's query needs the same change here.
std::vector<std::string> markers_argv(const std::string& after) {
  return {"api", "graphql", "-f",
          "query=query { repository(owner: \"octo\", name: \"hello\") { nameWithOwner "
          "pullRequests(states: MERGED, first: 100, after: " +
              after +
              ", orderBy: { field: UPDATED_AT, direction: DESC }) { nodes { number url title "
              "merged mergedAt createdAt headRefName headRefOid baseRefName headRepository { "
              "nameWithOwner } author { login } mergeCommit { oid } commits(last: 1) { nodes { "
              "commit { oid } } } } pageInfo { hasNextPage endCursor } } } }"};
}

// Unlike the list query, this one selects the repository in each node and asks for 50 nodes
// instead of 100. The time window sits inside the search text, with both ends joined by two dots.
std::vector<std::string> update_argv(const std::string& after) {
  return {"api", "graphql", "-f",
          "query=query { search(query: \"repo:octo/hello is:pr is:merged "
          "merged:2026-02-30T00:00:00Z..2026-03-31T23:59:59Z sort:created-asc\", type: ISSUE, "
          "first: 50, after: " +
              after +
              ") { nodes { ... on PullRequest { repository { nameWithOwner } number url title "
              "merged mergedAt createdAt headRefName headRefOid baseRefName headRepository { "
              "nameWithOwner } author { login } mergeCommit { oid } commits(last: 1) { nodes { "
              "commit { oid } } } } } pageInfo { hasNextPage endCursor } } }"};
}

// The lower bound names a day the calendar does not have. It is expected to reach the search text
// unchanged, so the test also shows that the loader neither parses nor normalises it.
const std::optional<std::string> kSince = "2026-02-30T00:00:00Z";
const std::optional<std::string> kUntil = "2026-03-31T23:59:59Z";

class MergedPullRequests : public WithStandInGh {
 protected:
  // Leaving out both time bounds selects the repository list; there is no cursor to pass because
  // the loader follows the pages itself.
  std::expected<MergedPullRequestsPage, std::string> markers() {
    return hosting::load_merged_pull_requests("octo/hello", std::nullopt, std::nullopt,
                                              std::nullopt);
  }
  // Giving both time bounds selects the search. The cursor is the one a previous page returned, or
  // nullopt to start.
  std::expected<MergedPullRequestsPage, std::string> updates(
      const std::optional<std::string>& cursor) {
    return hosting::load_merged_pull_requests("octo/hello", kSince, kUntil, cursor);
  }
  void answer(const std::vector<std::string>& argv, const json& body) {
    gh_.respond_json(argv, body.dump());
  }
};

// Three pages of 100 nodes give 300 records, and the third page still offers C3. The result is
// then marked incomplete, yet no cursor is returned, so a caller cannot resume this kind of read.
// recordsComplete stays true because it tells about dropped nodes, not about pages left unread.
TEST_F(MergedPullRequests, MarkersStopAfterThreePagesWithoutACursor) {
  answer(markers_argv("null"), markers_answer(nodes_from(1, 100), "C1"));
  answer(markers_argv("\"C1\""), markers_answer(nodes_from(101, 100), "C2"));
  answer(markers_argv("\"C2\""), markers_answer(nodes_from(201, 100), "C3"));
  auto page = markers();
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->pullRequests.size(), 300U);
  EXPECT_EQ(page->pullRequests.back().number, 300U);
  EXPECT_FALSE(page->complete);
  EXPECT_EQ(page->nextCursor, std::nullopt);
  EXPECT_TRUE(page->recordsComplete);
  EXPECT_EQ(gh_.calls().size(), 3U);  // the fourth page is never asked for
  EXPECT_EQ(gh_evidence("gh_merged_pr_markers_graphql"),
            "supported: Merged pull request identities, source revisions, merge commits, and "
            "pagination passed validation.");
}

// Here the third page is the last one, so the same page limit is reached with 100 + 100 + 50 = 250
// records and the result counts as complete.
TEST_F(MergedPullRequests, MarkersEndWhenGithubHasNoFurtherPage) {
  answer(markers_argv("null"), markers_answer(nodes_from(1, 100), "C1"));
  answer(markers_argv("\"C1\""), markers_answer(nodes_from(101, 100), "C2"));
  answer(markers_argv("\"C2\""), markers_answer(nodes_from(201, 50), std::nullopt));
  auto page = markers();
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->pullRequests.size(), 250U);
  EXPECT_TRUE(page->complete);
  EXPECT_TRUE(page->recordsComplete);
}

// The page asked for with C1 names C1 as its successor, which would loop. The call fails as a
// whole: the four nodes already read are not returned, and the evidence becomes unsupported.
TEST_F(MergedPullRequests, ARepeatedMarkersCursorFailsTheCall) {
  answer(markers_argv("null"), markers_answer(nodes_from(1, 2), "C1"));
  answer(markers_argv("\"C1\""), markers_answer(nodes_from(3, 2), "C1"));
  auto page = markers();
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error(), "GitHub returned an unexpected repeated cursor.");
  EXPECT_EQ(gh_evidence("gh_merged_pr_markers_graphql"),
            "unsupported: GitHub returned an unexpected repeated cursor.");
}

// Separates nodes that are well formed but prove no merge, which are skipped, from malformed ones,
// which fail the call. Five nodes go in; numbers 2, 3 and 4 are skipped for a last commit that
// differs from the head, an empty commit list and a null merge commit.
TEST_F(MergedPullRequests, NodesThatDoNotShowTheirMergeAreDropped) {
  json other_last_commit = merged_node(2);
  other_last_commit["commits"]["nodes"][0]["commit"]["oid"] = kMerge;
  json no_commits = merged_node(3);
  no_commits["commits"]["nodes"] = json::array();
  json no_merge_commit = merged_node(4);
  no_merge_commit["mergeCommit"] = nullptr;
  // Differs in letter case and in members that may be null, and must still be kept. Its last
  // commit stays in lower case, so comparing it with the upper-case head has to ignore case.
  json upper_case = merged_node(5);
  upper_case["headRefOid"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  upper_case["mergeCommit"]["oid"] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
  upper_case["url"] = "https://GitHub.com/Octo/Hello/pull/5";
  upper_case["headRepository"] = nullptr;
  upper_case["author"] = nullptr;
  answer(markers_argv("null"), markers_answer({merged_node(1), other_last_commit, no_commits,
                                               no_merge_commit, upper_case},
                                              std::nullopt, "Octo/Hello"));
  auto page = markers();
  ASSERT_TRUE(page.has_value()) << page.error();
  ASSERT_EQ(page->pullRequests.size(), 2U);
  // Dropping a node clears both flags, even though GitHub reported no further page.
  EXPECT_FALSE(page->recordsComplete);
  EXPECT_FALSE(page->complete);
  // Index 1 is number 5, the second survivor. Commit ids come out in lower case and the repository
  // as octo/hello, while the url keeps GitHub's spelling. A null head repository becomes an absent
  // source repository, and a null author gets a fixed name.
  const hosting::MergedPullRequest& kept = page->pullRequests[1];
  EXPECT_EQ(kept.headSha, kMergedHead);
  EXPECT_EQ(kept.merged.sha, kMerge);
  EXPECT_EQ(kept.merged.sourceRepository, std::nullopt);
  EXPECT_EQ(kept.author, "Deleted user");
  EXPECT_EQ(kept.url, "https://GitHub.com/Octo/Hello/pull/5");
  EXPECT_EQ(kept.merged.repository, "octo/hello");

  // The summary's members and `merged` at one level, `merged` one object.
  auto encoded = records::encode(page->pullRequests[0]);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(*encoded,
            R"({"provider":"github","number":1,"title":"Merge me","state":"merged","draft":false,)"
            R"("author":"mona","branch":"feature","targetBranchName":"main","headSha":")" +
                kMergedHead +
                R"(","createdAt":"2026-02-01T10:00:00Z",)"
                R"("url":"https://github.com/octo/hello/pull/1","merged":{"sha":")" +
                kMerge +
                R"(","mergedAt":"2026-03-01T10:00:00Z","sourceRepository":"fork/hello",)"
                R"("repository":"octo/hello"}})");
}

// One damage to a valid node, with the exact error text it must produce.
struct NodeDefect {
  std::string name;
  std::function<void(json&)> change;
  std::string failure;
};

// An absent member is treated more strictly than a null or empty one: erasing commits or
// mergeCommit fails the call, whereas an empty commit list or a null merge commit just drops the
// node. The url ending in 10 is tried on number 1 because it begins like the right url, so a
// prefix comparison would let it through.
TEST_F(MergedPullRequests, EveryOtherDefectFailsTheWholeCall) {
  const std::vector<NodeDefect> cases{
      {"unmerged", [](json& n) { n["merged"] = false; },
       "GitHub returned an unexpected unmerged pull request."},
      {"no number", [](json& n) { n.erase("number"); },
       "GitHub merged pull request was missing number."},
      {"the url of another number",
       [](json& n) { n["url"] = "https://github.com/octo/hello/pull/10"; },
       "GitHub returned an unexpected merged pull request URL."},
      {"the url of another host",
       [](json& n) { n["url"] = "https://example.com/octo/hello/pull/1"; },
       "GitHub returned an unexpected merged pull request URL."},
      {"a short head", [](json& n) { n["headRefOid"] = "abc"; },
       "GitHub returned an unexpected merged pull request commit ID."},
      {"no commits", [](json& n) { n.erase("commits"); },
       "GitHub was missing merged pull request commits."},
      {"a commit node without commit", [](json& n) { n["commits"]["nodes"][0] = json::object(); },
       "GitHub was missing a pull request commit."},
      {"no merge commit", [](json& n) { n.erase("mergeCommit"); },
       "GitHub was missing merge commit data."},
      {"no head repository", [](json& n) { n.erase("headRepository"); },
       "GitHub was missing source repository data."},
      {"a head repository of three parts",
       [](json& n) { n["headRepository"]["nameWithOwner"] = "a/b/c"; },
       "Unsupported GitHub repository mapping."},
      {"an empty head branch", [](json& n) { n["headRefName"] = ""; },
       "GitHub was missing a branch name."},
      {"no base branch", [](json& n) { n.erase("baseRefName"); },
       "GitHub merged pull request was missing baseRefName."},
      {"no title", [](json& n) { n.erase("title"); },
       "GitHub merged pull request was missing title."},
      {"a numeric creation time", [](json& n) { n["createdAt"] = 1; },
       "GitHub merged pull request was missing createdAt."},
      {"no merge time", [](json& n) { n.erase("mergedAt"); },
       "GitHub merged pull request was missing mergedAt."},
      {"a merge commit id of 39 digits",
       [](json& n) { n["mergeCommit"]["oid"] = std::string(39, 'c'); },
       "GitHub returned an unexpected merged pull request commit ID."},
  };
  for (const NodeDefect& c : cases) {
    SCOPED_TRACE(c.name);
    json node = merged_node(1);
    c.change(node);
    // All cases use the same argument list, so the answer of the previous case is cleared before
    // the new one is registered.
    gh_.clear_responses();
    answer(markers_argv("null"), markers_answer(json::array({node}), std::nullopt));
    auto page = markers();
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(), c.failure);
  }
  // The last two answers hold no nodes, so the failure has to come from the surrounding repository
  // name and from the cursor.
  gh_.clear_responses();
  answer(markers_argv("null"), markers_answer(json::array(), std::nullopt, "octo/other"));
  EXPECT_EQ(markers().error(), "GitHub returned an unexpected repository identity.");
  gh_.clear_responses();
  answer(markers_argv("null"), markers_answer(json::array(), std::string()));
  EXPECT_EQ(markers().error(), "GitHub returned an unexpected empty cursor.");
}

// A search call reads one page and returns its cursor, leaving the loop to the caller. A page with
// a successor is incomplete and carries U2; the final page is complete and carries none.
TEST_F(MergedPullRequests, AnUpdatePageCarriesTheCursorOfTheNext) {
  answer(update_argv("\"U1\""), update_answer(nodes_from(1, 50), "U2"));
  auto page = updates("U1");
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->pullRequests.size(), 50U);
  EXPECT_EQ(page->nextCursor, "U2");
  EXPECT_FALSE(page->complete);
  EXPECT_TRUE(page->recordsComplete);

  answer(update_argv("null"), update_answer(nodes_from(1, 1), std::nullopt));
  auto last = updates(std::nullopt);
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_TRUE(last->complete);
  EXPECT_EQ(last->nextCursor, std::nullopt);
  EXPECT_EQ(gh_evidence("gh_merged_pr_updates_graphql"),
            "supported: Merged pull request identities, source revisions, merge commits, and "
            "pagination passed validation.");
}

// The loader sees one page per call here, so a repeat means that the returned cursor equals the
// one passed in, U1.
TEST_F(MergedPullRequests, ARepeatedUpdateCursorIsRecordedAsUnsupported) {
  answer(update_argv("\"U1\""), update_answer(nodes_from(1, 2), "U1"));
  auto page = updates("U1");
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error(), "GitHub returned an unexpected repeated update cursor.");
  EXPECT_EQ(gh_evidence("gh_merged_pr_updates_graphql"),
            "unsupported: GitHub returned an unexpected repeated update cursor.");
}

// One foreign repository among three nodes fails the whole page rather than dropping that node.
// The 51 nodes exceed the 50 asked for by one. The remaining bodies each go one level deeper: no
// search, null nodes, no pageInfo, then a pageInfo without its flag.
TEST_F(MergedPullRequests, AnUpdatePageOfAnotherShapeFails) {
  json foreign = nodes_from(1, 3);
  foreign[2]["repository"]["nameWithOwner"] = "octo/other";
  json nameless = nodes_from(1, 1);
  nameless[0].erase("repository");
  const std::vector<std::pair<json, std::string>> cases{
      {update_answer(foreign, std::nullopt),
       "GitHub returned an unexpected update repository identity."},
      {update_answer(nameless, std::nullopt), "GitHub was missing update repository identity."},
      {update_answer(nodes_from(1, 51), std::nullopt),
       "GitHub returned an unexpected merged-PR update page size."},
      {json{{"data", json::object()}}, "GitHub was missing merged-PR search data."},
      {json{{"data", {{"search", {{"nodes", nullptr}}}}}},
       "GitHub was missing merged-PR search nodes."},
      {json{{"data", {{"search", {{"nodes", json::array()}}}}}},
       "GitHub was missing merged PR pagination."},
      {json{{"data", {{"search", {{"nodes", json::array()}, {"pageInfo", json::object()}}}}}},
       "GitHub was missing merged PR pagination state."},
  };
  for (const auto& [body, failure] : cases) {
    SCOPED_TRACE(failure);
    gh_.clear_responses();
    answer(update_argv("null"), body);
    auto page = updates(std::nullopt);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(), failure);
  }
}

// A run that exits with an error says nothing about what GitHub supports, so the evidence reads
// unverified instead of unsupported, followed by the same text the caller receives.
TEST_F(MergedPullRequests, AFailedRunIsRecordedWithItsOwnText) {
  gh_.respond(update_argv("null"), GhResponse().err("connection reset by peer").exit(1));
  auto page = updates(std::nullopt);
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(gh_evidence("gh_merged_pr_updates_graphql"), "unverified: " + page.error());
}

}  // namespace
}  // namespace vellumark::testing
