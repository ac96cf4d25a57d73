#include "hosting/pr_details/pull_request_details.h"

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"
#include "hosting/json_edits.h"
#include "hosting/pr_details/pull_request_details_records.h"

namespace vellumark::testing {
namespace {

using Json = nlohmann::json;
using hosting::PullRequestDetails;

// The head commit in the canned answer and also the default known head, so by default the behind
// count may be used.
const std::string kDetailsHead(40, 'c');
// Differs from the head, so the canned pull request counts as updated since its last review.
const std::string kReviewed(40, 'b');
// Must agree with the repository and number in the fixture's query call, because the address in
// the answer is checked against them.
const std::string kAddress = "https://github.com/octo/hello/pull/7";
// JSON pointer to the pull request object; the edits below append their path to it.
const std::string kPr = "/data/repository/pullRequest";

// The address is the pull request's with an anchor added, which is the form the comment address
// check accepts. The author is passed as JSON so that it can be null.
Json comment(const std::string& body, const Json& author, const std::string& anchor) {
  return {{"bodyText", body}, {"url", kAddress + "#" + anchor}, {"author", author}};
}

// A complete thread that passes validation when unresolved. Its second comment has a null author,
// to exercise the name used in place of a missing login.
Json thread(const std::string& id, bool resolved) {
  return {{"id", id},
          {"path", "src/parser.cpp"},
          {"line", 12},
          {"diffSide", "RIGHT"},
          {"isResolved", resolved},
          {"isOutdated", false},
          {"comments",
           {{"nodes",
             {comment("Why this loop?", {{"login", "mona"}}, "discussion_r1"),
              comment("Agreed.", nullptr, "discussion_r2")}},
            {"pageInfo", {{"hasNextPage", false}}}}}};
}

// A pull request with two reviews, a re-requested reviewer, a team, one unresolved and one
// resolved (and malformed) thread.
Json details_answer() {
  Json resolved = {{"isResolved", true}, {"line", 0}, {"diffSide", "UP"}};
  // The reviewer lists are chosen for their merging and order: mona has approved but is requested
  // again, two names start with an accented letter in different case, and one entry in each list
  // names nobody. Edits refer to nodes by index, so inserting an entry shifts the paths used in
  // the tests below.
  Json pull_request = {
      {"number", 7},
      {"url", kAddress},
      {"title", "Parse <b>tags</b>"},
      {"bodyText", "Fixes the parser."},
      {"state", "OPEN"},
      {"isDraft", false},
      {"headRefOid", kDetailsHead},
      {"headRefName", "topic"},
      {"baseRefName", "main"},
      {"mergeable", "MERGEABLE"},
      {"reviewDecision", "REVIEW_REQUIRED"},
      {"statusCheckRollup", {{"state", "SUCCESS"}}},
      {"baseRef", {{"compare", {{"behindBy", 3}}}}},
      {"reviews",
       {{"nodes", {{{"submittedAt", "2024-05-01T10:00:00Z"}, {"commit", {{"oid", kReviewed}}}}}}}},
      {"latestOpinionatedReviews",
       {{"nodes",
         {{{"state", "APPROVED"}, {"author", {{"login", "mona"}}}},
          {{"state", "CHANGES_REQUESTED"}, {"author", {{"login", "Zed"}}}},
          {{"state", "COMMENTED"}, {"author", {{"login", "\u00c9b"}}}},
          {{"state", "COMMENTED"}, {"author", {{"login", "\u00e9a"}}}},
          {{"state", "DISMISSED"}, {"author", nullptr}}}},
        {"pageInfo", {{"hasNextPage", false}}}}},
      {"reviewRequests",
       {{"nodes",
         {{{"requestedReviewer", {{"login", "mona"}}}},
          {{"requestedReviewer", {{"slug", "core-team"}}}},
          {{"requestedReviewer", nullptr}}}},
        {"pageInfo", {{"hasNextPage", false}}}}},
      {"reviewThreads",
       {{"nodes", {thread("T1", false), resolved}}, {"pageInfo", {{"hasNextPage", false}}}}},
  };
  return {{"data", {{"repository", {{"pullRequest", pull_request}}}}}};
}

class PullRequestDetailsTest : public WithStandInGh {
 protected:
  // The head argument is what the caller believes the head to be; the answer keeps its own
  // headRefOid, so the two can be made to differ.
  hosting::GhResult<PullRequestDetails> details(const Json& answer,
                                                const std::string& head = kDetailsHead) {
    gh_.clear_responses();
    gh_.respond_to_prefix({"api", "graphql"}, GhResponse().out(answer.dump()));
    return hosting::query_hosting_pr_details_work("octo/hello", 7, head);
  }
  // Applies one edit to a fresh valid answer, so whatever goes wrong is due to that edit.
  hosting::GhResult<PullRequestDetails> details_after(const JsonEdit& edit,
                                                      const std::string& head = kDetailsHead) {
    return details(edited(details_answer(), edit), head);
  }
};

TEST_F(PullRequestDetailsTest, TheQueryAsksForTheKnownHeadsComparisonInOneDocument) {
  ASSERT_TRUE(details(details_answer()));
  // The page sizes here, 100 threads and 20 comments per thread, set the sizes of the lists built
  // in the later tests. The caller's known head is written into compare(headRef), which is why the
  // resulting count holds for that commit alone.
  const std::string query =
      "query { repository(owner: \"octo\", name: \"hello\") { pullRequest(number: 7) { number "
      "url title bodyText state isDraft headRefOid headRefName baseRefName mergeable "
      "reviewDecision statusCheckRollup { state } baseRef { compare(headRef: \"" +
      kDetailsHead +
      "\") { behindBy } } reviews(last: 1, states: [APPROVED, CHANGES_REQUESTED, COMMENTED]) { "
      "nodes { submittedAt commit { oid } } } latestOpinionatedReviews(first: 100) { nodes { "
      "state author { login } } pageInfo { hasNextPage } } reviewRequests(first: 100) { nodes { "
      "requestedReviewer { ... on User { login } ... on Bot { login } ... on Team { slug } } } "
      "pageInfo { hasNextPage } } reviewThreads(first: 100) { nodes { id path line diffSide "
      "isResolved isOutdated comments(first: 20) { nodes { bodyText url author { login } } "
      "pageInfo { hasNextPage } } } pageInfo { hasNextPage } } } } }";
  ASSERT_EQ(gh_.argvs().size(), 1U);
  EXPECT_EQ(gh_.argvs()[0], (std::vector<std::string>{"api", "graphql", "-f", "query=" + query}));
}

TEST_F(PullRequestDetailsTest, AValidAnswerBecomesTheDetailsRecord) {
  auto read = details(details_answer());
  ASSERT_TRUE(read) << read.error();
  // The re-requested reviewer is pending again; names sort by their full lower-case form (so
  // "éa" before "Éb"); the resolved thread is never read; a comment without an author login
  // is the deleted user's; texts stay text.
  EXPECT_EQ(
      records::encode(*read).value(),
      R"({"title":"Parse <b>tags</b>","body":"Fixes the parser.","headSha":")" + kDetailsHead +
          R"(","headBranch":"topic","baseBranch":"main","state":"OPEN","draft":false,)"
          R"("checks":"SUCCESS","mergeable":"MERGEABLE","reviewDecision":"REVIEW_REQUIRED",)"
          R"("updatedSinceReview":true,"lastReviewAt":"2024-05-01T10:00:00Z","behindBy":3,)"
          R"("reviewers":[{"name":"core-team","verdict":"PENDING"},{"name":"mona","verdict":"PENDING"},)"
          R"({"name":"Zed","verdict":"CHANGES_REQUESTED"},{"name":"éa","verdict":"COMMENTED"},)"
          R"({"name":"Éb","verdict":"COMMENTED"}],"reviewersComplete":true,)"
          R"("threads":[{"id":"T1","path":"src/parser.cpp","line":12,"outdated":false,"side":"RIGHT",)"
          R"("comments":[{"author":"mona","body":"Why this loop?","url":")" +
          kAddress + R"(#discussion_r1"},{"author":"Deleted user","body":"Agreed.","url":")" +
          kAddress + R"(#discussion_r2"}],"complete":true}],"threadsComplete":true})");
  EXPECT_EQ(gh_evidence("gh_pr_details"),
            "supported: Pull request summary, reviewed commit, reviewer, and thread fields "
            "passed validation.");
}

TEST_F(PullRequestDetailsTest, AnswersThatPassGiveTheirValues) {
  // The same commit as the default head, written in upper case.
  const std::string upper_head(40, 'C');
  Json hundred_threads = Json::array();
  // Ids run from T0 to T99, a full page of unresolved threads that all pass validation.
  for (int i = 0; i < 100; ++i) hundred_threads.push_back(thread("T" + std::to_string(i), false));
  Json twenty_comments = Json::array();
  for (int i = 0; i < 20; ++i) {
    // Each comment gets an anchor of its own, r0 to r19, on the pull request's address, so the
    // address check accepts them all.
    twenty_comments.push_back(comment("c", {{"login", "mona"}}, "r" + std::to_string(i)));
  }
  // The check function lets a case look at just the fields its edits touch; the head is given per
  // case because two of them pass a different one.
  struct Case {
    std::string name;
    std::vector<JsonEdit> edits;
    std::string head;
    std::function<void(const PullRequestDetails&)> check;
  };
  // Null and empty parts here mean that GitHub has nothing to tell, and they become absent values
  // instead of errors. Letter case is ignored when comparing the pull request's address and the
  // head commit. Cut-off lists are kept and marked as incomplete.
  const std::vector<Case> cases{
      {"the address in other letter case",
       {{kPr + "/url", "https://GitHub.com/Octo/Hello/pull/7"}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.title, "Parse <b>tags</b>"); }},
      {"the head moved since the interface read it",
       {},
       std::string(40, 'd'),
       [](const PullRequestDetails& d) {
         // The record carries the head from the answer, not the older one the caller asked about.
         EXPECT_EQ(d.headSha, kDetailsHead);
         // The comparison was made for the caller's commit, so its count of 3 would describe the
         // wrong head and is dropped.
         EXPECT_EQ(d.behindBy, std::nullopt);
         // Still known, since the reviewed commit and the current head both come from the same
         // answer.
         EXPECT_EQ(d.updatedSinceReview, true);
       }},
      {"the known head in upper case",
       {},
       upper_head,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.behindBy, 3U); }},
      {"no base ref",
       {{kPr + "/baseRef", nullptr}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.behindBy, std::nullopt); }},
      {"no comparison",
       {{kPr + "/baseRef/compare", nullptr}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.behindBy, std::nullopt); }},
      {"no check roll-up",
       {{kPr + "/statusCheckRollup", nullptr}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.checks, std::nullopt); }},
      {"no review decision",
       {{kPr + "/reviewDecision", nullptr}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.reviewDecision, std::nullopt); }},
      {"no submitted review",
       {{kPr + "/reviews/nodes", Json::array()}},
       kDetailsHead,
       [](const PullRequestDetails& d) {
         EXPECT_EQ(d.lastReviewAt, std::nullopt);
         // With no review there is nothing to compare the head with, so the value is absent and
         // not false.
         EXPECT_EQ(d.updatedSinceReview, std::nullopt);
       }},
      {"a review without its commit",
       {{kPr + "/reviews/nodes/0/commit", nullptr}},
       kDetailsHead,
       [](const PullRequestDetails& d) {
         EXPECT_EQ(d.lastReviewAt, "2024-05-01T10:00:00Z");
         // The time of the review is kept, but without its commit nobody can say whether the head
         // has moved since.
         EXPECT_EQ(d.updatedSinceReview, std::nullopt);
       }},
      {"a review of the head",
       {{kPr + "/reviews/nodes/0/commit/oid", kDetailsHead}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.updatedSinceReview, false); }},
      {"a thread on no line",
       {{kPr + "/reviewThreads/nodes/0/line", nullptr}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_EQ(d.threads.at(0).line, std::nullopt); }},
      // More opinionated reviews than were read: the review requests' paging is not looked at.
      {"more opinionated reviews",
       {{kPr + "/latestOpinionatedReviews/pageInfo/hasNextPage", true},
        {kPr + "/reviewRequests/pageInfo", std::nullopt}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_FALSE(d.reviewersComplete); }},
      {"more review requests",
       {{kPr + "/reviewRequests/pageInfo/hasNextPage", true}},
       kDetailsHead,
       [](const PullRequestDetails& d) { EXPECT_FALSE(d.reviewersComplete); }},
      // A pull request of 101 threads: GitHub gives the first 100 and says there are more.
      {"101 threads",
       {{kPr + "/reviewThreads/nodes", hundred_threads},
        {kPr + "/reviewThreads/pageInfo/hasNextPage", true}},
       kDetailsHead,
       [](const PullRequestDetails& d) {
         EXPECT_EQ(d.threads.size(), 100U);
         EXPECT_FALSE(d.threadsComplete);
       }},
      {"a thread of 21 comments",
       {{kPr + "/reviewThreads/nodes/0/comments/nodes", twenty_comments},
        {kPr + "/reviewThreads/nodes/0/comments/pageInfo/hasNextPage", true}},
       kDetailsHead,
       [](const PullRequestDetails& d) {
         EXPECT_EQ(d.threads.at(0).comments.size(), 20U);
         // The flag belongs to this one thread; the list of threads has its own.
         EXPECT_FALSE(d.threads.at(0).complete);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json answer = details_answer();
    // One case needs several edits to be consistent, such as a full list together with
    // hasNextPage; they build on each other in order.
    for (const JsonEdit& edit : c.edits) answer = edited(answer, edit);
    auto read = details(answer, c.head);
    // A failed assertion here ends the whole test, so later cases do not run; the trace names the
    // case that stopped it.
    ASSERT_TRUE(read) << read.error();
    c.check(*read);
  }
}

TEST_F(PullRequestDetailsTest, AFaultAnywhereFailsTheWholeAnswer) {
  const std::string identity = "GitHub returned an unexpected pull request identity.";
  const std::string no_pull_request =
      "GitHub response was missing the pull request; check repository access.";
  const std::string bad_line = "GitHub returned an unexpected thread line.";
  // The unresolved thread. Edits must aim at this one, since the same fault in the resolved thread
  // at index 1 would go unnoticed.
  const std::string thread0 = kPr + "/reviewThreads/nodes/0";
  struct Case {
    JsonEdit edit;
    std::string failure;
  };
  // One fault in an otherwise valid answer must fail it with the error for that spot. Several
  // cases mark the border with the test above: a null line is a thread on no line but a removed
  // one is an error, and a null comparison is fine but a null behindBy inside it is not. Number 70
  // starts with 7, so an address check that looked at the leading part alone would let pull/70
  // through.
  const std::vector<Case> cases{
      {{kPr, std::nullopt}, no_pull_request},
      {{kPr, nullptr}, no_pull_request},
      {{kPr + "/number", std::nullopt}, "GitHub pull request was missing number."},
      {{kPr + "/number", -7}, "GitHub pull request was missing number."},
      {{kPr + "/number", 8}, identity},
      {{kPr + "/url", "https://github.com/octo/other/pull/7"}, identity},
      {{kPr + "/url", "https://github.com/octo/hello/pull/70"}, identity},
      {{kPr + "/url", std::nullopt}, "GitHub pull request was missing url."},
      {{kPr + "/headRefOid", std::nullopt}, "GitHub commit was missing headRefOid."},
      {{kPr + "/headRefOid", std::string(39, 'c')},
       "GitHub returned an unexpected commit identity."},
      {{kPr + "/reviews", std::nullopt}, "GitHub response was missing reviews nodes."},
      {{kPr + "/reviews/nodes/0/commit/oid", "HEAD"},
       "GitHub returned an unexpected commit identity."},
      {{kPr + "/reviews/nodes/0/submittedAt", 5}, "GitHub returned unexpected submittedAt."},
      {{kPr + "/latestOpinionatedReviews/nodes/0/state", "LOVED"},
       "GitHub returned an unexpected review verdict."},
      {{kPr + "/latestOpinionatedReviews/nodes/0/state", std::nullopt},
       "GitHub review was missing state."},
      {{kPr + "/reviewRequests/nodes", std::nullopt},
       "GitHub response was missing reviewRequests nodes."},
      {{kPr + "/reviewRequests/nodes/1/requestedReviewer", {{"name", "x"}}},
       "GitHub returned an unexpected requested reviewer."},
      {{kPr + "/reviewRequests/nodes/1/requestedReviewer", {{"login", 5}}},
       "GitHub returned an unexpected requested reviewer."},
      {{thread0 + "/isResolved", std::nullopt}, "GitHub response was missing isResolved."},
      {{thread0 + "/line", std::nullopt}, "GitHub response was missing thread line."},
      {{thread0 + "/line", 0}, bad_line},
      {{thread0 + "/line", -1}, bad_line},
      {{thread0 + "/line", 1.5}, bad_line},
      {{thread0 + "/line", "12"}, bad_line},
      {{thread0 + "/diffSide", "UP"}, "GitHub returned an unexpected thread diff side."},
      {{thread0 + "/diffSide", std::nullopt}, "GitHub review thread was missing diffSide."},
      {{thread0 + "/id", std::nullopt}, "GitHub review thread was missing id."},
      {{thread0 + "/isOutdated", std::nullopt}, "GitHub response was missing isOutdated."},
      {{thread0 + "/comments/pageInfo", std::nullopt},
       "GitHub response was missing comments pagination."},
      // A comment's address is compared byte for byte, unlike the pull request's.
      {{thread0 + "/comments/nodes/0/url", "https://github.com/Octo/hello/pull/7#discussion_r1"},
       "GitHub returned an unexpected review comment URL."},
      {{thread0 + "/comments/nodes/0/url", "https://github.com/octo/hello/pull/70#r1"},
       "GitHub returned an unexpected review comment URL."},
      {{thread0 + "/comments/nodes/0/bodyText", std::nullopt},
       "GitHub review comment was missing bodyText."},
      {{kPr + "/state", "DRAFT"}, "GitHub returned an unexpected pull request state."},
      {{kPr + "/mergeable", "MAYBE_LATER"}, "GitHub returned an unexpected pull request state."},
      {{kPr + "/reviewDecision", "LGTM"}, "GitHub returned an unexpected review decision."},
      {{kPr + "/reviewDecision", std::nullopt}, "GitHub returned unexpected reviewDecision."},
      {{kPr + "/baseRef/compare/behindBy", nullptr}, "GitHub returned an unexpected behind count."},
      {{kPr + "/baseRef/compare/behindBy", "3"}, "GitHub returned an unexpected behind count."},
      {{kPr + "/title", std::nullopt}, "GitHub pull request was missing title."},
      {{kPr + "/baseRefName", 1}, "GitHub pull request was missing baseRefName."},
      {{kPr + "/isDraft", std::nullopt}, "GitHub response was missing isDraft."},
      {{kPr + "/statusCheckRollup", {{"conclusion", "x"}}}, "GitHub checks was missing state."},
      {{kPr + "/latestOpinionatedReviews/pageInfo", std::nullopt},
       "GitHub response was missing latestOpinionatedReviews pagination."},
      {{kPr + "/reviewRequests/pageInfo", std::nullopt},
       "GitHub response was missing reviewRequests pagination."},
      {{kPr + "/reviewThreads/pageInfo", std::nullopt},
       "GitHub response was missing reviewThreads pagination."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit.pointer + " " + (c.edit.value ? c.edit.value->dump() : "removed"));
    EXPECT_EQ(details_after(c.edit), std::unexpected(c.failure));
    // All of these answers arrived but did not fit, so the evidence is unsupported in each case,
    // also where the number or address belongs to another pull request.
    EXPECT_EQ(gh_evidence("gh_pr_details"),
              "unsupported: Pull request details could not be verified; check access, network, "
              "or response compatibility.");
  }
}

TEST_F(PullRequestDetailsTest, ARunThatFailsIsUnverifiedAndPassesItsText) {
  // The deadline is set far below the response's delay, so the run is ended before the answer can
  // be used.
  hosting::override_gh_deadlines(hosting::GhDuration(150));
  gh_.respond_to_prefix({"api", "graphql"}, GhResponse().out("{}").delay(30'000));
  // The error of the run itself reaches the caller unchanged, not a message about missing fields,
  // which an empty object would otherwise give.
  EXPECT_EQ(hosting::query_hosting_pr_details_work("octo/hello", 7, kDetailsHead),
            std::unexpected(std::string("GitHub pull request request timed out.")));
  // The sentence is the one used for malformed answers; the status word alone tells a run that
  // failed from an answer that did not fit.
  EXPECT_EQ(gh_evidence("gh_pr_details"),
            "unverified: Pull request details could not be verified; check access, network, or "
            "response compatibility.");
}

}  // namespace
}  // namespace vellumark::testing
