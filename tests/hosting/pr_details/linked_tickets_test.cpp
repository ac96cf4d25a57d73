#include "hosting/pr_details/linked_tickets.h"

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"
#include "hosting/json_edits.h"
#include "hosting/pr_details/linked_tickets_records.h"

namespace vellumark::testing {
namespace {

using Json = nlohmann::json;
using hosting::LinkedTicketsPage;

// JSON pointer to the part of the answer that the edits below change; it must follow the nesting
// built in tickets_answer.
const std::string kReferences = "/data/repository/pullRequest/closingIssuesReferences";

// The address is derived from the repository and number, so an unedited issue passes the identity
// check. Changing one of the three by an edit makes them disagree.
Json issue(const std::string& repository, std::uint64_t number, const std::string& state) {
  return {{"number", number},
          {"title", "Crash on <empty> input"},
          {"state", state},
          {"url", "https://github.com/" + repository + "/issues/" + std::to_string(number)},
          {"repository", {{"nameWithOwner", repository}}}};
}

Json tickets_answer(Json nodes, bool more = false) {
  // The doubled braces matter: nlohmann reads a list made up of pairs that start with a string as
  // an object, so {{"a", 1}} is an object while {"a", 1} is an array.
  return {{"data",
           {{"repository",
             {{"pullRequest",
               {{"closingIssuesReferences",
                 {{"nodes", std::move(nodes)}, {"pageInfo", {{"hasNextPage", more}}}}}}}}}}}};
}

class LinkedTicketsTest : public WithStandInGh {
 protected:
  hosting::GhResult<LinkedTicketsPage> tickets(const Json& answer) {
    gh_.clear_responses();
    // Matches on the first two arguments alone, so the answer is served whatever query text
    // follows; the query itself is checked separately through argvs().
    gh_.respond_to_prefix({"api", "graphql"}, GhResponse().out(answer.dump()));
    return hosting::query_hosting_linked_tickets_work("octo/hello", 7);
  }
};

TEST_F(LinkedTicketsTest, TheClosingIssuesOfThePullRequestAreItsTickets) {
  // An issue of another repository is accepted and named by it.
  auto page =
      tickets(tickets_answer({issue("octo/hello", 3, "OPEN"), issue("acme/tools", 12, "CLOSED")}));
  ASSERT_TRUE(page) << page.error();
  // The key is the repository's full name, "#" and the number, as in acme/tools#12, and the title
  // keeps its angle brackets unescaped.
  EXPECT_EQ(
      records::encode(*page).value(),
      R"({"tickets":[{"provider":"github","key":"octo/hello#3","title":"Crash on <empty> input",)"
      R"("state":"OPEN","url":"https://github.com/octo/hello/issues/3"},)"
      R"({"provider":"github","key":"acme/tools#12","title":"Crash on <empty> input",)"
      R"("state":"CLOSED","url":"https://github.com/acme/tools/issues/12"}],"complete":true})");
  EXPECT_EQ(gh_.argvs().at(0),
            (std::vector<std::string>{
                "api", "graphql", "-f",
                "query=query { repository(owner: \"octo\", name: \"hello\") { pullRequest(number: "
                "7) { closingIssuesReferences(first: 25, excludeUserLinked: false) { nodes { "
                "number title state url repository { nameWithOwner } } pageInfo { hasNextPage } "
                "} } } }"}));
  EXPECT_EQ(gh_evidence("gh_pr_linked_issues"),
            "supported: GitHub linked issue identities and pagination passed validation.");
}

TEST_F(LinkedTicketsTest, PagesAreCompleteUnlessGitHubHasMore) {
  auto none = tickets(tickets_answer(Json::array()));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->tickets.empty());
  EXPECT_TRUE(none->complete);
  Json many = Json::array();
  // 25 is the page size the query asks for with first: 25, so this is a full page with more behind
  // it.
  for (std::uint64_t n = 1; n <= 25; ++n) many.push_back(issue("octo/hello", n, "OPEN"));
  auto first = tickets(tickets_answer(many, true));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->tickets.size(), 25U);
  // Completeness follows hasNextPage; a cut-off list is still a success, with the flag telling the
  // caller that tickets are left out.
  EXPECT_FALSE(first->complete);
}

TEST_F(LinkedTicketsTest, AFaultInAnyTicketFailsThePage) {
  const std::string node = kReferences + "/nodes/0";
  const std::string bad_number = "GitHub response was missing linked issue number.";
  const std::string identity = "GitHub returned unexpected linked issue identity.";
  const std::string bad_state = "GitHub returned unexpected linked issue state.";
  // nullopt removes the member, while nullptr puts a JSON null in its place, and the two can give
  // different errors: a removed reference list is itself missing, a null one is missing its nodes.
  // The number cases leave the address at issue 3 and still report the number, so that check comes
  // before the identity check.
  const std::vector<std::pair<JsonEdit, std::string>> cases{
      {{kReferences, std::nullopt}, "GitHub response was missing linked issues."},
      {{kReferences, nullptr}, "GitHub response was missing linked issue nodes."},
      {{kReferences + "/pageInfo", std::nullopt},
       "GitHub response was missing linked issue pagination."},
      {{node + "/repository", nullptr}, "GitHub response was missing linked issue repository."},
      {{node + "/repository/nameWithOwner", "octo/hello/x"},
       "Unsupported GitHub repository mapping."},
      {{node + "/number", 0}, bad_number},
      {{node + "/number", -3}, bad_number},
      {{node + "/number", 3.5}, bad_number},
      {{node + "/number", "3"}, bad_number},
      {{node + "/title", nullptr}, "GitHub response was missing linked issue title."},
      {{node + "/state", "open"}, bad_state},
      {{node + "/state", "MERGED"}, bad_state},
      {{node + "/url", std::nullopt}, "GitHub response was missing linked issue URL."},
      // Exact here, unlike a pull request's address.
      {{node + "/url", "https://github.com/Octo/hello/issues/3"}, identity},
      {{node + "/url", "https://github.com/octo/hello/issues/4"}, identity},
      {{node + "/url", "http://github.com/octo/hello/issues/3"}, identity},
  };
  for (const auto& [edit, failure] : cases) {
    SCOPED_TRACE(edit.pointer + " " + (edit.value ? edit.value->dump() : "removed"));
    // The explicit array keeps a single node an array; a brace list with one element can be taken
    // as a copy of that element.
    EXPECT_EQ(tickets(edited(tickets_answer(Json::array({issue("octo/hello", 3, "OPEN")})), edit)),
              std::unexpected(failure));
    // The expected status is derived from the error text: "missing" or "unexpected" means the
    // answer had the wrong shape. In this table the repository mapping error alone has neither
    // word, so it is the one that expects "unverified".
    EXPECT_EQ(gh_evidence("gh_pr_linked_issues"),
              failure.find("missing") != std::string::npos ||
                      failure.find("unexpected") != std::string::npos
                  ? "unsupported: Linked issues could not be verified; check access, network, or "
                    "the returned response shape."
                  : "unverified: Linked issues could not be verified; check access, network, or "
                    "the returned response shape.");
  }
}

}  // namespace
}  // namespace vellumark::testing
