#include "hosting/pull_requests/inbox_search.h"

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"
#include "hosting/pull_requests/inbox_answers.h"

namespace vellumark::testing {
namespace {

using hosting::PullRequestInboxPage;
using hosting::PullRequestSearchRequest;
using nlohmann::json;

// GitHub's search element as the inbox sends it, with the role, the search text, the page
// size and the cursor in place of the four "{}".
constexpr std::string_view kSearchElement =
    "{}: search(query: {}, type: ISSUE, first: {}, after: {}) { nodes { ... on PullRequest { "
    "number title bodyText url state isDraft closingIssuesReferences(first: 1, excludeUserLinked: "
    "false) { totalCount } createdAt updatedAt closedAt additions deletions author { login } "
    "repository { nameWithOwner } statusCheckRollup { state } mergeable baseRefName headRefOid "
    "reviewDecision reviews(last: 1, states: [APPROVED, CHANGES_REQUESTED, COMMENTED]) { nodes { "
    "submittedAt state commit { oid } } } latestOpinionatedReviews(first: 100) { nodes { state "
    "author { login } } pageInfo { hasNextPage } } latestReviews(first: 100) { nodes { state "
    "author { login } } pageInfo { hasNextPage } } reviewRequests(first: 100) { nodes { "
    "requestedReviewer { __typename ... on User { login } ... on Bot { login } ... on Team { slug "
    "} } } pageInfo { hasNextPage } } labels(first: 100) { nodes { name color } } assignees(first: "
    "100) { nodes { login } } } } pageInfo { hasNextPage endCursor } }";
// Stands first in every query, even when no search follows, because the viewer's login and
// organizations are needed to decide which results are in scope.
constexpr std::string_view kViewerPart =
    "viewer { login organizations(first: 100) { nodes { login } pageInfo { hasNextPage } } }";

// The search text comes with its quotes. The cursor is either the bare word `null` or a quoted
// string such as `"A1"`.
std::string search_element(std::string_view role, std::string_view quoted_search,
                           std::string_view first, std::string_view after) {
  std::string element(kSearchElement);
  for (std::string_view value : {role, quoted_search, first, after}) {
    // Each round fills the first "{}" that is left, so the values must come in the order of the
    // placeholders, and none of them may itself contain "{}".
    element.replace(element.find("{}"), 2, value);
  }
  return element;
}

// The elements are joined by single blanks after the viewer part. An empty list gives a query that
// asks for the viewer alone.
std::vector<std::string> graphql_argv(const std::vector<std::string>& elements) {
  std::string parts(kViewerPart);
  for (const std::string& element : elements) parts += " " + element;
  return {"api", "graphql", "-f", "query=query { " + parts + " }"};
}

// The four searches of a first page without organization, search term or authors.
std::vector<std::string> fresh_viewer_searches(bool closed = false) {
  const std::string state = closed ? "is:closed" : "is:open";
  return graphql_argv({
      search_element("authored", "\"is:pr " + state + " author:@me sort:updated-desc\"", "100",
                     "null"),
      search_element("assigned", "\"is:pr " + state + " assignee:@me sort:updated-desc\"", "100",
                     "null"),
      search_element("review",
                     "\"is:pr " + state + " user-review-requested:@me sort:updated-desc\"", "100",
                     "null"),
      search_element("involved", "\"is:pr " + state + " involves:@me sort:updated-desc\"", "100",
                     "null"),
  });
}

// Spells out all five positions unread and not done. Text added after this valid cursor must make
// it unreadable.
constexpr std::string_view kFreshCursor =
    R"({"authored":{"after":null,"done":false},"assigned":{"after":null,"done":false},)"
    R"("review":{"after":null,"done":false},"involved":{"after":null,"done":false},)"
    R"("all":{"after":null,"done":false}})";

class InboxSearch : public WithStandInGh {
 protected:
  std::expected<PullRequestInboxPage, std::string> load(
      const PullRequestSearchRequest& request = {}) {
    return hosting::load_pull_request_inbox(request);
  }
  // For tests that expect a page: a failure is reported with its message, and an empty page is
  // returned so that the error is not dereferenced.
  PullRequestInboxPage load_page(const PullRequestSearchRequest& request = {}) {
    auto page = load(request);
    EXPECT_TRUE(page.has_value()) << (page ? "" : page.error());
    return page ? *page : PullRequestInboxPage{};
  }
  // The answer is registered under the full argument list, so the expected query text is part of
  // the setup of each test.
  void answer(const std::vector<std::string>& argv, const json& body) {
    gh_.respond_json(argv, body.dump());
  }
  std::vector<RoleAnswer> no_roles_;
};

// No role has a cursor, so each is done after this answer. `all` is absent because it is searched
// when an organization is chosen.
std::map<std::string, RoleAnswer> all_viewer_roles_done() {
  return {{"authored", {}}, {"assigned", {}}, {"review", {}}, {"involved", {}}};
}

TEST_F(InboxSearch, SendsTheQueryTextByteForByte) {
  // A CJK term goes into the search text unescaped, the viewer's own filter as "@me".
  const std::string search =
      "\"is:pr is:closed author:@me 修复-v1.2_x in:title,body author:@me -author:hub-ot "
      "sort:updated-desc\"";
  // Changes the first `author:@me`, ten characters long, which is the role's own qualifier. The
  // second one comes from the author filter and must stay the same in all four searches.
  auto replace_role = [&](std::string_view qualifier) {
    std::string text = search;
    text.replace(text.find("author:@me"), 10, qualifier);
    return text;
  };
  answer(graphql_argv({
             search_element("authored", search, "100", "null"),
             search_element("assigned", replace_role("assignee:@me"), "100", "null"),
             search_element("review", replace_role("user-review-requested:@me"), "100", "null"),
             search_element("involved", replace_role("involves:@me"), "100", "null"),
         }),
         inbox_answer("mona", {"octo"}, all_viewer_roles_done()));
  // The filter `author:ME` is sent as `author:@me`, while the excluded login keeps its spelling.
  PullRequestInboxPage page = load_page(
      {.authors = {"author:ME", "-author:hub-ot"}, .search = "修复-v1.2_x", .closed = true});
  EXPECT_EQ(page.viewer, "mona");
  EXPECT_EQ(page.organizations, std::vector<std::string>{"octo"});
  EXPECT_FALSE(page.hasNextPage);
  EXPECT_EQ(page.endCursor, std::nullopt);
  // All four searches travel in one call.
  EXPECT_EQ(gh_.calls().size(), 1U);
  EXPECT_EQ(gh_evidence("gh_global_pr_search_graphql"),
            "supported: GitHub pull request fields passed validation.");
}

TEST_F(InboxSearch, TheEndCursorContinuesEachRoleAndADoneRoleIsNeverSearchedAgain) {
  // Authored and review have a further page and the other two do not, which gives the cursor below
  // both kinds of position. Review has a cursor without a single node, so an empty list alone does
  // not end a role.
  answer(fresh_viewer_searches(),
         inbox_answer("mona", {"octo"},
                      {{"authored", {{pull_request_node("octo/a", 1)}, "A1"}},
                       {"assigned", {}},
                       {"review", {{}, "R1"}},
                       {"involved", {}}}));
  PullRequestInboxPage first = load_page();
  EXPECT_TRUE(first.hasNextPage);
  // A role without a further page is written as done with a null `after`. `all` stays not done,
  // because it was not searched.
  const std::string cursor =
      R"({"authored":{"after":"A1","done":false},"assigned":{"after":null,"done":true},)"
      R"("review":{"after":"R1","done":false},"involved":{"after":null,"done":true},)"
      R"("all":{"after":null,"done":false}})";
  ASSERT_EQ(first.endCursor, cursor);

  // Assigned and involved are done, so they are missing from the query, and the other two continue
  // from their own cursors.
  answer(
      graphql_argv({
          search_element("authored", "\"is:pr is:open author:@me sort:updated-desc\"", "100",
                         "\"A1\""),
          search_element("review", "\"is:pr is:open user-review-requested:@me sort:updated-desc\"",
                         "100", "\"R1\""),
      }),
      inbox_answer("mona", {"octo"}, {{"authored", {{}, "A2"}}, {"review", {}}}));
  // The cursor returned by the first page is passed back unchanged.
  PullRequestInboxPage second = load_page({.after = cursor});
  // Review gave no new cursor and becomes done, authored moves from A1 to A2, and the roles that
  // were not searched keep their position.
  EXPECT_EQ(second.endCursor,
            R"({"authored":{"after":"A2","done":false},"assigned":{"after":null,"done":true},)"
            R"("review":{"after":null,"done":true},"involved":{"after":null,"done":true},)"
            R"("all":{"after":null,"done":false}})");

  // Every searched role done: only the viewer is asked, and the listing ends.
  const std::string done =
      R"({"authored":{"after":null,"done":true},"assigned":{"after":null,"done":true},)"
      R"("review":{"after":null,"done":true},"involved":{"after":null,"done":true}})";
  answer(graphql_argv({}), inbox_answer("mona", {"octo"}, {}));
  PullRequestInboxPage last = load_page({.after = done});
  EXPECT_TRUE(last.pullRequests.empty());
  EXPECT_FALSE(last.hasNextPage);
  EXPECT_EQ(last.endCursor, std::nullopt);
}

// Pull requests are recognized by repository and number, with the letter case of the repository
// ignored. The first one seen supplies the values shown, and later ones add their role.
TEST_F(InboxSearch, OnePullRequestOfSeveralRolesIsListedOnceNewestFirst) {
  json first = pull_request_node("Octo/Hello", 1, "2026-01-01T00:00:00Z");
  json again = pull_request_node("octo/hello", 1, "2026-01-01T00:00:00Z");
  // A different title makes it visible which of the two copies survives the merge.
  again["title"] = "seen again";
  answer(fresh_viewer_searches(),
         inbox_answer(
             "mona", {"octo"},
             {{"authored", {{first, pull_request_node("octo/hello", 2, "2026-02-01T00:00:00Z")}}},
              {"assigned", {}},
              {"review", {{again, pull_request_node("octo/hello", 3, "2026-02-01T00:00:00Z")}}},
              {"involved", {{pull_request_node("octo/other", 1, "2025-12-01T00:00:00Z")}}}}));
  PullRequestInboxPage page = load_page();
  std::vector<std::string> order;
  order.reserve(page.pullRequests.size());
  for (const auto& item : page.pullRequests) {
    order.push_back(item.repository + "#" + std::to_string(item.number));
  }
  // Equal update times keep the order in which the roles delivered them.
  EXPECT_EQ(order, (std::vector<std::string>{"octo/hello#2", "octo/hello#3", "Octo/Hello#1",
                                             "octo/other#1"}));
  // This is number 1 of Octo/Hello, found as authored and as review. It keeps the spelling and
  // title of the authored copy and carries the flags of both roles.
  const auto& merged = page.pullRequests[2];
  EXPECT_EQ(merged.title, "Fix the parser");
  EXPECT_TRUE(merged.createdByViewer);
  EXPECT_TRUE(merged.reviewRequestedFromViewer);
  EXPECT_FALSE(merged.involvedViewer);
  // The number is 1 here as well, but the repository differs, so it is an entry of its own.
  EXPECT_TRUE(page.pullRequests[3].involvedViewer);
}

TEST_F(InboxSearch, OnlyTheViewersOrganizationsAreInScope) {
  // Without organizations nothing is in scope, while the searches run and the cursor moves.
  answer(fresh_viewer_searches(),
         inbox_answer("mona", {},
                      {{"authored", {{pull_request_node("octo/a", 1)}, "A1"}},
                       {"assigned", {}},
                       {"review", {}},
                       {"involved", {}}}));
  PullRequestInboxPage lonely = load_page();
  EXPECT_TRUE(lonely.pullRequests.empty());
  // An empty page is not the end of the listing: results may all be out of scope while further
  // pages exist, so callers must go by `hasNextPage` and not by the number of items.
  EXPECT_TRUE(lonely.hasNextPage);
  EXPECT_NE(lonely.endCursor->find(R"("authored":{"after":"A1","done":false})"), std::string::npos);

  // The viewer's own repositories are never listed, whatever its organizations.
  gh_.clear_responses();
  // `Acme` covers `acme/x`, so the owner is compared without regard to case. `octopus/z` is
  // dropped although it begins like `octo`, so the whole owner name has to match.
  answer(fresh_viewer_searches(),
         inbox_answer("mona", {"octo", "Acme"},
                      {{"authored",
                        {{pull_request_node("mona/dotfiles", 1), pull_request_node("acme/x", 2),
                          pull_request_node("octo/y", 3), pull_request_node("octopus/z", 4)}}},
                       {"assigned", {}},
                       {"review", {}},
                       {"involved", {}}}));
  std::vector<std::string> listed;
  for (const auto& item : load_page().pullRequests) listed.push_back(item.repository);
  EXPECT_EQ(listed, (std::vector<std::string>{"acme/x", "octo/y"}));
}

TEST_F(InboxSearch, AnOrganizationIsSearchedAloneAndMustBeTheViewers) {
  // With an organization the single role `all` replaces the four viewer roles, and its page size
  // is 25 instead of 100.
  const std::string org_search =
      search_element("all", "\"is:pr is:open org:Acme sort:updated-desc\"", "25", "null");
  // The membership is spelled `acme` and the request `Acme`, which still match. The node from octo
  // is dropped although the viewer's search returned it, because it lies outside the chosen
  // organization.
  answer(graphql_argv({org_search}),
         inbox_answer(
             "mona", {"acme"},
             {{"all", {{pull_request_node("acme/x", 1), pull_request_node("octo/y", 2)}, "E1"}}}));
  PullRequestInboxPage page = load_page({.organization = "Acme"});
  ASSERT_EQ(page.pullRequests.size(), 1U);
  EXPECT_EQ(page.pullRequests[0].repository, "acme/x");
  // The viewer roles pass through untouched.
  EXPECT_EQ(page.endCursor,
            R"({"authored":{"after":null,"done":false},"assigned":{"after":null,"done":false},)"
            R"("review":{"after":null,"done":false},"involved":{"after":null,"done":false},)"
            R"("all":{"after":"E1","done":false}})");

  // A foreign organization fails, unless one of its repositories is asked for.
  gh_.clear_responses();
  // The memberships arrive in the same answer as the results, so the search is sent first and the
  // foreign organization is refused afterwards.
  answer(graphql_argv({search_element("all", "\"is:pr is:open org:other sort:updated-desc\"", "25",
                                      "null")}),
         inbox_answer("mona", {"acme"}, {{"all", {}}}));
  auto foreign = load({.organization = "other"});
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error(),
            "The selected GitHub organization is not in this account's memberships.");

  // Organization and repository together form `repo:other/tool.js`, which takes the place of the
  // `org:` qualifier.
  answer(graphql_argv({search_element(
             "all", "\"is:pr is:open repo:other/tool.js sort:updated-desc\"", "25", "null")}),
         inbox_answer("mona", {"acme"}, {{"all", {{pull_request_node("other/tool.js", 9)}}}}));
  // Naming the repository lifts the membership rule: the viewer belongs to acme alone, yet the
  // pull request of `other` is listed.
  PullRequestInboxPage repository = load_page({.repository = "tool.js", .organization = "other"});
  ASSERT_EQ(repository.pullRequests.size(), 1U);
  EXPECT_FALSE(repository.hasNextPage);
  // A search of one repository is noted under a different evidence name than the global inbox.
  EXPECT_EQ(gh_evidence("gh_repository_pr_search_graphql"),
            "supported: GitHub pull request fields passed validation.");
}

TEST_F(InboxSearch, ACursorThatDoesNotReadIsRefusedBeforeGhIsAsked) {
  // Besides text that is not JSON, the list holds an unknown role, an unknown member inside a
  // role, a role given twice, a missing role, a missing `done`, and a valid cursor with text
  // behind it.
  const std::vector<std::string> refused{
      "",
      "not json",
      R"({"authored":{"done":false},"assigned":{"done":false},"review":{"done":false},"involved":{"done":false},"extra":{"done":false}})",
      R"({"authored":{"done":false,"page":1},"assigned":{"done":false},"review":{"done":false},"involved":{"done":false}})",
      R"({"authored":{"done":false},"authored":{"done":false},"assigned":{"done":false},"review":{"done":false},"involved":{"done":false}})",
      R"({"assigned":{"done":false},"review":{"done":false},"involved":{"done":false}})",
      R"({"authored":{"after":null},"assigned":{"done":false},"review":{"done":false},"involved":{"done":false}})",
      std::string(kFreshCursor) + " x",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    auto page = load({.after = text});
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(), "Unsupported GitHub pagination cursor.");
  }
  // No call was made for any of these cursors, so the refusal comes from reading the text and not
  // from an answer of GitHub.
  EXPECT_TRUE(gh_.calls().empty());
  // Evidence is noted although gh was not run, with the same wording as for a request that failed.
  EXPECT_EQ(gh_evidence("gh_global_pr_search_graphql"),
            "unverified: Pull request request could not be verified; check sign-in, access, "
            "network, or rate limits.");

  // Read as a fresh cursor: the array form, and the object without `all`.
  answer(fresh_viewer_searches(), inbox_answer("mona", {}, all_viewer_roles_done()));
  // In the array form each role is a pair of `after` and `done`. In the object form a missing
  // `after` means the same as null. One registered answer serves both texts, because both lead to
  // the same first-page query.
  for (const std::string& text :
       {std::string(R"([[null,false],[null,false],[null,false],[null,false],[null,false]])"),
        std::string(R"({"authored":{"done":false},"assigned":{"after":null,"done":false},)"
                    R"("review":{"done":false},"involved":{"done":false}})")}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(load({.after = text}).has_value());
  }
}

// One way to spoil a valid answer: `change` edits it in place, and `failure` is the message the
// whole page must then end with.
struct AnswerDefect {
  std::string name;
  std::function<void(json&)> change;
  std::string failure;
  // Evidence "unsupported" for a missing or unexpected member, else "unverified".
  bool unsupported = true;
};

TEST_F(InboxSearch, AnAnswerOfAnotherShapeFailsThePage) {
  // Two kinds of defect are told apart. A member that is missing, has the wrong type or holds an
  // unexpected value is a matter of shape. An unsupported login, an unsupported organization name
  // or too many memberships sit in an answer of the right shape and are marked false.
  const std::vector<AnswerDefect> cases{
      {"no data", [](json& a) { a.erase("data"); }, "GitHub GraphQL response was missing data."},
      {"no viewer", [](json& a) { a["data"].erase("viewer"); },
       "GitHub response was missing viewer login."},
      {"a login with a dot", [](json& a) { a["data"]["viewer"]["login"] = "mo.na"; },
       "GitHub returned an unsupported viewer login.", false},
      {"no organizations", [](json& a) { a["data"]["viewer"].erase("organizations"); },
       "GitHub response was missing viewer organizations."},
      {"more than 100 organizations",
       [](json& a) { a["data"]["viewer"]["organizations"]["pageInfo"]["hasNextPage"] = true; },
       "GitHub returned more than 100 organization memberships; inbox scope could not be "
       "verified.",
       false},
      {"organization nodes no list",
       [](json& a) { a["data"]["viewer"]["organizations"]["nodes"] = json::object(); },
       "GitHub response was missing organization nodes."},
      {"an organization without login",
       [](json& a) {
         a["data"]["viewer"]["organizations"]["nodes"] = json::array({json::object()});
       },
       "GitHub organization was missing login."},
      {"an organization name with a blank",
       [](json& a) {
         a["data"]["viewer"]["organizations"]["nodes"] = {{{"login", "a b"}}};
       },
       "GitHub returned an unsupported organization name.", false},
      {"a role missing", [](json& a) { a["data"].erase("review"); },
       "GitHub response was missing review search."},
      {"nodes no list", [](json& a) { a["data"]["assigned"]["nodes"] = nullptr; },
       "GitHub response was missing pull request nodes."},
      {"no pageInfo", [](json& a) { a["data"]["authored"].erase("pageInfo"); },
       "GitHub response was missing pageInfo."},
      {"hasNextPage as text",
       [](json& a) { a["data"]["authored"]["pageInfo"]["hasNextPage"] = "true"; },
       "GitHub pageInfo was missing hasNextPage."},
      {"a further page without cursor",
       [](json& a) { a["data"]["authored"]["pageInfo"]["hasNextPage"] = true; },
       "GitHub pageInfo was missing endCursor."},
      {"a further page with an empty cursor",
       [](json& a) {
         // An empty cursor with a further page announced is treated like a missing one, since the
         // next request would have no position to continue from.
         a["data"]["authored"]["pageInfo"] = {{"hasNextPage", true}, {"endCursor", ""}};
       },
       "GitHub pageInfo was missing endCursor."},
      {"a pull request of another shape",
       [](json& a) {
         // The node is valid except for one value, and it sits in the last of the four roles. Even
         // so the page fails as a whole, instead of being returned without that pull request.
         json node = pull_request_node("octo/x", 1);
         node["mergeable"] = "YES";
         a["data"]["involved"]["nodes"] = json::array({node});
       },
       "GitHub pull request returned an unexpected mergeable state."},
  };
  for (const AnswerDefect& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that the defects do not pile up.
    json body = inbox_answer("mona", {"octo"}, all_viewer_roles_done());
    c.change(body);
    // Every case answers the same query, so the answer of the case before has to be removed first.
    gh_.clear_responses();
    answer(fresh_viewer_searches(), body);
    auto page = load();
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(), c.failure);
    // The evidence text is shared by all defects of one kind, while the returned error names the
    // exact member.
    EXPECT_EQ(gh_evidence("gh_global_pr_search_graphql"),
              c.unsupported
                  ? "unsupported: GitHub returned an unexpected pull request response shape."
                  : "unverified: Pull request request could not be verified; check sign-in, "
                    "access, network, or rate limits.");
  }
}

}  // namespace
}  // namespace vellumark::testing
