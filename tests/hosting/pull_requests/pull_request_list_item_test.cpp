/*
 * Checks how one pull request node from a GitHub inbox answer becomes a list item, with its viewer
 * flags, reviewers, counts and review state. Tests take a node from pull_request_node, alter a few
 * members and pass it through read(), which fixes the viewer as Mona and the scope as the owner
 * octo. The outcome is one of three: an error text for a malformed node, an empty optional for a
 * node outside the scope, or the item. read_item() unwraps the last for tests that expect success.
 */
#include "hosting/pull_requests/pull_request_list_item.h"

#include <functional>

#include <gtest/gtest.h>

#include "hosting/pull_requests/inbox_answers.h"

namespace vellumark::testing {
namespace {

using hosting::PullRequestListItem;
using hosting::PullRequestReviewer;
using nlohmann::json;

// The predicate gets the owner part alone, not the full repository name.
const hosting::InboxScopeTest kOctoOnly = [](std::string_view owner) { return owner == "octo"; };

// The viewer is spelled Mona with a capital, while the nodes use mona or MONA, so each match on
// the viewer also tests that letter case is ignored. The role all sets no viewer flag of its own.
std::expected<std::optional<PullRequestListItem>, std::string> read(const json& node,
                                                                    std::string_view role = "all") {
  // As gh's output text would give it: non-negative numbers unsigned.
  return hosting::read_pull_request_list_item(json::parse(node.dump()), role, "Mona", kOctoOnly);
}

// A failed read is reported without stopping the test, and the caller goes on with a default item.
// A node dropped by the scope also gives a default item but reports nothing here, so tests of the
// scope look at read() directly or check a member that a default item would not have.
PullRequestListItem read_item(const json& node, std::string_view role = "all") {
  auto item = read(node, role);
  EXPECT_TRUE(item.has_value()) << (item ? "" : item.error());
  if (!item || !*item) return {};
  return **item;
}

// Review requests have the same nodes and pageInfo shape, so this helper builds those lists too.
// Setting more to true says that GitHub holds entries beyond the ones given.
json reviews(std::vector<json> nodes, bool more = false) {
  return json{{"nodes", nodes}, {"pageInfo", {{"hasNextPage", more}}}};
}
// Without a login the author is null, not absent: such a review has no name to list but can still
// be counted.
json review(const std::string& state, const std::optional<std::string>& login) {
  return login ? json{{"state", state}, {"author", {{"login", *login}}}}
               : json{{"state", state}, {"author", nullptr}};
}
// The key depends on the type, since a team is named by its slug and the others here by a login.
json requested(const std::string& type, const std::string& key, const std::string& name) {
  return json{{"requestedReviewer", {{"__typename", type}, {key, name}}}};
}

// One change to a valid node and the full error text expected from it.
struct DefectCase {
  std::string name;
  std::function<void(json&)> change;
  std::string failure;
};

// Similar lists have their own texts, so a failure tells which list was bad. Enumerated values are
// matched exactly: mergeable and approved in lower case are refused. Numbers must be whole and not
// negative, and a flag given as text is not converted. For closedAt, a missing or numeric value
// has one error, and switching the state to MERGED or CLOSED without a closing time has another.
TEST(PullRequestListItem, EveryDefectFailsWithItsText) {
  const std::vector<DefectCase> cases{
      {"no repository", [](json& n) { n.erase("repository"); },
       "GitHub pull request was missing repository name."},
      {"a repository name that is no text", [](json& n) { n["repository"]["nameWithOwner"] = 7; },
       "GitHub pull request was missing repository name."},
      {"an unknown mergeable state", [](json& n) { n["mergeable"] = "mergeable"; },
       "GitHub pull request returned an unexpected mergeable state."},
      {"no mergeable state", [](json& n) { n.erase("mergeable"); },
       "GitHub pull request was missing mergeable."},
      {"an empty review decision", [](json& n) { n["reviewDecision"] = ""; },
       "GitHub pull request returned an unexpected review decision."},
      {"opinionated reviews without nodes",
       [](json& n) { n["latestOpinionatedReviews"].erase("nodes"); },
       "GitHub pull request was missing review nodes."},
      {"opinionated reviews without pagination",
       [](json& n) { n["latestOpinionatedReviews"].erase("pageInfo"); },
       "GitHub pull request was missing review pagination."},
      {"an unknown opinionated verdict",
       [](json& n) { n["latestOpinionatedReviews"] = reviews({review("approved", "a")}); },
       "GitHub review returned an unexpected verdict."},
      {"an opinionated review without state",
       [](json& n) { n["latestOpinionatedReviews"] = reviews({json::object()}); },
       "GitHub review was missing state."},
      {"no latest reviews", [](json& n) { n.erase("latestReviews"); },
       "GitHub pull request was missing latest reviews."},
      {"latest reviews without pagination", [](json& n) { n["latestReviews"].erase("pageInfo"); },
       "GitHub pull request was missing latest review pagination."},
      {"latest reviews without nodes", [](json& n) { n["latestReviews"].erase("nodes"); },
       "GitHub pull request was missing latest review nodes."},
      {"an unknown latest verdict",
       [](json& n) { n["latestReviews"] = reviews({review("NICE", "a")}); },
       "GitHub latest review returned an unexpected verdict."},
      {"no review requests", [](json& n) { n.erase("reviewRequests"); },
       "GitHub pull request was missing review requests."},
      {"null review requests", [](json& n) { n["reviewRequests"] = nullptr; },
       "GitHub pull request was missing review request pagination."},
      {"review requests without nodes", [](json& n) { n["reviewRequests"].erase("nodes"); },
       "GitHub pull request was missing review request nodes."},
      {"a requested reviewer without type",
       [](json& n) {
         // The login is present, so the missing type alone causes the failure; without it the
         // reader cannot tell whether to look for a login or a slug.
         n["reviewRequests"] = reviews({json{{"requestedReviewer", {{"login", "a"}}}}});
       },
       "GitHub requested reviewer was missing __typename."},
      {"a requested team without slug",
       [](json& n) { n["reviewRequests"] = reviews({requested("Team", "login", "a")}); },
       "GitHub requested team was missing slug."},
      {"no labels", [](json& n) { n.erase("labels"); }, "GitHub pull request was missing labels."},
      {"labels without nodes", [](json& n) { n["labels"] = json::object(); },
       "GitHub pull request was missing labels."},
      {"a colour with a number sign",
       [](json& n) {
         // The outer braces make a list of one label and the inner ones the label object. The
         // colour has to be six hex digits without a prefix.
         n["labels"]["nodes"] = {{{"name", "bug"}, {"color", "#d73a4a"}}};
       },
       "GitHub label returned an invalid color."},
      {"a colour of three digits",
       [](json& n) {
         // The three-digit short form known from CSS is not expanded but refused.
         n["labels"]["nodes"] = {{{"name", "bug"}, {"color", "d73"}}};
       },
       "GitHub label returned an invalid color."},
      {"a colour with a letter after f",
       [](json& n) {
         // The length is right here, so this case reaches the check of the digits themselves: g is
         // the first letter past the hex range.
         n["labels"]["nodes"] = {{{"name", "bug"}, {"color", "d73a4g"}}};
       },
       "GitHub label returned an invalid color."},
      // The colour is checked before the name.
      {"a label with neither",
       [](json& n) { n["labels"]["nodes"] = json::array({json::object()}); },
       "GitHub label was missing color."},
      {"no assignees", [](json& n) { n.erase("assignees"); },
       "GitHub pull request was missing assignees."},
      {"an assignee without login",
       [](json& n) { n["assignees"]["nodes"] = json::array({json::object()}); },
       "GitHub assignee was missing login."},
      {"no closedAt", [](json& n) { n.erase("closedAt"); },
       "GitHub pull request was missing closedAt."},
      {"a closedAt number", [](json& n) { n["closedAt"] = 5; },
       "GitHub pull request was missing closedAt."},
      {"merged without closedAt", [](json& n) { n["state"] = "MERGED"; },
       "GitHub closed pull request was missing closedAt."},
      {"closed without closedAt", [](json& n) { n["state"] = "CLOSED"; },
       "GitHub closed pull request was missing closedAt."},
      {"no head", [](json& n) { n.erase("headRefOid"); },
       "GitHub pull request was missing headRefOid."},
      {"review history without nodes", [](json& n) { n["reviews"] = json::object(); },
       "GitHub pull request returned invalid review history."},
      {"a submitted review in an unknown state",
       [](json& n) {
         // The time is present and is plain text, so the state is what gets refused. The history
         // accepts APPROVED and COMMENTED in a later test, but not DISMISSED.
         n["reviews"]["nodes"] = {{{"submittedAt", "t"}, {"state", "DISMISSED"}}};
       },
       "GitHub returned an unexpected submitted review verdict."},
      {"a submitted review without time",
       [](json& n) {
         // The reverse of the previous case: a valid verdict with no time.
         n["reviews"]["nodes"] = {{{"state", "APPROVED"}}};
       },
       "GitHub latest submitted review was missing submittedAt."},
      {"a review commit without oid",
       [](json& n) {
         // A commit object must have an oid, whereas a null commit is accepted and leaves it
         // unknown whether the head has moved.
         n["reviews"]["nodes"] = {
             {{"submittedAt", "t"}, {"state", "APPROVED"}, {"commit", json::object()}}};
       },
       "GitHub review commit was missing oid."},
      {"a negative number", [](json& n) { n["number"] = -1; },
       "GitHub pull request was missing number."},
      {"no body text", [](json& n) { n.erase("bodyText"); },
       "GitHub pull request was missing bodyText."},
      {"a draft flag as text", [](json& n) { n["isDraft"] = "false"; },
       "GitHub pull request was missing isDraft."},
      {"fractional additions", [](json& n) { n["additions"] = 1.5; },
       "GitHub pull request was missing additions."},
      {"no base branch", [](json& n) { n.erase("baseRefName"); },
       "GitHub pull request was missing baseRefName."},
      {"a null linked issue count",
       [](json& n) { n["closingIssuesReferences"]["totalCount"] = nullptr; },
       "GitHub pull request returned an invalid linked issue count."},
      {"a negative linked issue count",
       [](json& n) { n["closingIssuesReferences"]["totalCount"] = -2; },
       "GitHub pull request returned an invalid linked issue count."},
  };
  // The node is built anew for each case, so one change cannot hide or cause the failure of
  // another.
  for (const DefectCase& c : cases) {
    SCOPED_TRACE(c.name);
    json node = pull_request_node("octo/hello", 7);
    c.change(node);
    auto item = read(node);
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error(), c.failure);
  }
}

// The scope is tested before the other members are read. Both changes made here would be errors on
// a node of octo, yet the read succeeds with an empty optional, so a broken node in a foreign
// repository cannot fail the inbox.
TEST(PullRequestListItem, ANodeOutsideTheScopeIsDroppedUnchecked) {
  json node = pull_request_node("someone/personal", 7);
  node.erase("mergeable");
  node["labels"] = nullptr;
  auto item = read(node);
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_FALSE(item->has_value());
  // The owner is the text before the first "/": a name without one is its own owner.
  json bare = pull_request_node("octo", 8);
  EXPECT_TRUE(read_item(bare).repository == "octo");
}

// Null or absent members that are allowed become unknown values instead of errors. An absent
// closingIssuesReferences gives no count, while a null totalCount inside it is an error in the
// defect cases. Colours, logins and the body text come back as given, without a change of case or
// the removal of tags, and assignees keep their order.
TEST(PullRequestListItem, ReadsTheMembersAsGithubGivesThem) {
  json node = pull_request_node("octo/hello", 7);
  node["author"] = nullptr;
  node["statusCheckRollup"] = nullptr;
  node["reviewDecision"] = nullptr;
  node["labels"]["nodes"] = {{{"name", "Bug"}, {"color", "D73A4A"}}};
  node["assignees"]["nodes"] = {{{"login", "hubot"}}, {{"login", "MONA"}}};
  node["state"] = "OPEN";
  node["closedAt"] = "2026-01-03T00:00:00Z";
  node.erase("closingIssuesReferences");
  PullRequestListItem item = read_item(node);
  EXPECT_EQ(item.author, "Unknown");
  EXPECT_EQ(item.checks, std::nullopt);
  EXPECT_EQ(item.reviewDecision, std::nullopt);
  ASSERT_EQ(item.labels.size(), 1U);
  EXPECT_EQ(item.labels[0].color, "D73A4A");
  EXPECT_EQ(item.assignees, (std::vector<std::string>{"hubot", "MONA"}));
  EXPECT_TRUE(item.assignedToViewer);                // the viewer's login ignoring ASCII case
  EXPECT_EQ(item.closedAt, "2026-01-03T00:00:00Z");  // kept in a state other than closed
  EXPECT_EQ(item.linkedIssueCount, std::nullopt);
  EXPECT_EQ(item.lastReviewAt, std::nullopt);
  EXPECT_EQ(item.updatedSinceReview, std::nullopt);
  EXPECT_EQ(item.bodyText, "Body <b>text</b>");
}

// The role and author go in; the four flags are the expected result, in the order assigned, review
// requested, created, involved.
struct RoleCase {
  std::string role;
  std::string author;
  bool assigned, review, created, involved;
};

// A specific role is taken as proof of its flag: with authored the item counts as created by the
// viewer even though the author is hubot. With all, the logins decide, so mona matches the viewer
// Mona, and monalisa does not because the whole login is compared.
TEST(PullRequestListItem, TheRoleAndTheLoginsSetTheViewerFlags) {
  const std::vector<RoleCase> cases{
      {"authored", "hubot", false, false, true, false},
      {"assigned", "hubot", true, false, false, false},
      {"review", "hubot", false, true, false, false},
      {"involved", "hubot", false, false, false, true},
      {"all", "mona", false, false, true, false},
      {"all", "monalisa", false, false, false, false},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.role + " " + c.author);
    json node = pull_request_node("octo/hello", 7);
    node["author"]["login"] = c.author;
    PullRequestListItem item = read_item(node, c.role);
    EXPECT_EQ(item.assignedToViewer, c.assigned);
    EXPECT_EQ(item.reviewRequestedFromViewer, c.review);
    EXPECT_EQ(item.createdByViewer, c.created);
    EXPECT_EQ(item.involvedViewer, c.involved);
  }
}

// Merges three lists by name, with a pending request outranking an opinion and an opinion
// outranking a latest review. So zed goes from APPROVED to PENDING, ada keeps APPROVED over
// COMMENTED, and bob comes in from the latest reviews.
TEST(PullRequestListItem, ReviewersTakeTheirLatestVerdict) {
  json node = pull_request_node("octo/hello", 7);
  node["latestOpinionatedReviews"] =
      reviews({review("APPROVED", "zed"), review("CHANGES_REQUESTED", "Éva"),
               review("APPROVED", "ada"), review("APPROVED", std::nullopt)});
  // A user only in the latest reviews keeps its verdict there; one in both keeps the opinion.
  node["latestReviews"] = reviews({review("COMMENTED", "ada"), review("COMMENTED", "bob")});
  // Asked to review again after approving: pending. A team and a bot never name the viewer.
  node["reviewRequests"] =
      reviews({requested("User", "login", "zed"), requested("Team", "slug", "mona"),
               requested("Bot", "login", "mona"), json{{"requestedReviewer", nullptr}},
               requested("Mannequin", "login", "ghost")});
  // A team and a bot both carry the name mona, and the result has one row for it. The null
  // reviewer and the Mannequin add no row, and neither makes the list incomplete.
  PullRequestListItem item = read_item(node);
  // By the lower-case name, byte by byte: "é" comes after "z".
  EXPECT_EQ(item.reviewers, (std::vector<PullRequestReviewer>{{"ada", "APPROVED"},
                                                              {"bob", "COMMENTED"},
                                                              {"mona", "PENDING"},
                                                              {"zed", "PENDING"},
                                                              {"Éva", "CHANGES_REQUESTED"}}));
  // The three approvals are those of zed, ada and the review without author. The renewed request
  // changes the row of zed but not this count, so the counts cannot be derived from the reviewer
  // rows.
  EXPECT_EQ(item.approvalCount, 3U);  // counted on the opinionated list, authorless included
  EXPECT_EQ(item.changesRequestedCount, 1U);
  EXPECT_TRUE(item.reviewersComplete);
  EXPECT_FALSE(item.reviewRequestedFromViewer);

  // The same name now belongs to a User, the type that can name the viewer, and it matches Mona in
  // another letter case.
  node["reviewRequests"] = reviews({requested("User", "login", "MONA")});
  EXPECT_TRUE(read_item(node).reviewRequestedFromViewer);
}

// A count over a partial list would be too low, so it is left unknown rather than given as a
// minimum. The reviewers that did arrive are still listed, and reviewersComplete tells the caller
// that others may exist.
TEST(PullRequestListItem, IncompleteReviewListsLeaveTheCountsUnknown) {
  json node = pull_request_node("octo/hello", 7);
  node["latestOpinionatedReviews"] = reviews({review("APPROVED", "ada")}, true);
  PullRequestListItem more = read_item(node);
  EXPECT_EQ(more.approvalCount, std::nullopt);
  EXPECT_EQ(more.changesRequestedCount, std::nullopt);
  EXPECT_FALSE(more.reviewersComplete);
  EXPECT_EQ(more.reviewers, (std::vector<PullRequestReviewer>{{"ada", "APPROVED"}}));

  // Null is treated as a list that could not be read in full, not as an empty list, which would
  // give counts of zero.
  node["latestOpinionatedReviews"] = nullptr;
  PullRequestListItem absent = read_item(node);
  EXPECT_EQ(absent.approvalCount, std::nullopt);
  EXPECT_FALSE(absent.reviewersComplete);

  // A fresh node removes the earlier changes, so the further page of review requests is the sole
  // reason for the incomplete result.
  node = pull_request_node("octo/hello", 7);
  node["reviewRequests"] = reviews({}, true);
  EXPECT_FALSE(read_item(node).reviewersComplete);
  node = pull_request_node("octo/hello", 7);
  // The latest reviews merely supplement the opinions, so a null list does not count as
  // incomplete. Erasing the member altogether is an error in the defect cases.
  node["latestReviews"] = nullptr;
  EXPECT_TRUE(read_item(node).reviewersComplete);
}

// Compares the commit of the latest submitted review with the head of the node. An equal oid means
// no update since the review, a different one means an update, and a null commit leaves the answer
// open.
TEST(PullRequestListItem, TheLastSubmittedReviewTellsWhetherTheHeadMoved) {
  // Has to equal the headRefOid that pull_request_node puts in the node, otherwise the first case
  // would report an update.
  const std::string head = "1111111111111111111111111111111111111111";
  // The commit of the later review, and whether the head is then expected to have moved; nullopt
  // stands for unknown.
  struct Case {
    json commit;
    std::optional<bool> updated;
  };
  for (const Case& c : std::vector<Case>{{json{{"oid", head}}, false},
                                         {json{{"oid", "2222"}}, true},
                                         {json(nullptr), std::nullopt}}) {
    json node = pull_request_node("octo/hello", 7);
    // The earlier review has another verdict and no commit, so taking the wrong entry would show
    // in the time and verdict checks. The times are plain words: the reader passes the text on
    // without parsing it as a date.
    node["reviews"]["nodes"] = {
        {{"submittedAt", "early"}, {"state", "COMMENTED"}},
        {{"submittedAt", "late"}, {"state", "APPROVED"}, {"commit", c.commit}}};
    PullRequestListItem item = read_item(node);
    EXPECT_EQ(item.lastReviewAt, "late");
    EXPECT_EQ(item.lastReviewVerdict, "APPROVED");
    EXPECT_EQ(item.updatedSinceReview, c.updated) << c.commit.dump();
  }
}

}  // namespace
}  // namespace vellumark::testing
