#include "hosting/pull_request_creation.h"

#include <gtest/gtest.h>

#include "hosting/pull_request_creation_records.h"
#include "hosting_test_support.h"

namespace vellumark::testing {
namespace {

using Json = nlohmann::json;
using hosting::create_hosting_pull_request_work;
using hosting::query_pull_request_creation_options_work;

// With `--include` gh prints the status line and the headers before the body, so answers to this
// call start with an HTTP status line. `--input -` makes gh read the request body from standard
// input, so the tests find it in `stdin_text` and not in the arguments.
const std::vector<std::string> kPost{"api",     "--include", "-X", "POST", "repos/octo/hello/pulls",
                                     "--input", "-"};

// Both branch names must arrive percent-encoded, because they are pasted into the query as they
// are. The head also carries the owner: `feature/x` of octo is passed as `octo%3Afeature%2Fx`.
std::vector<std::string> lookup(const std::string& head, const std::string& base) {
  return {"api",
          "repos/octo/hello/pulls?state=open&head=" + head + "&base=" + base + "&per_page=100"};
}

// Head and base equal the defaults of `listed_pull_request`, so an unchanged record matches this
// input, and a test has to alter one of the two to get a mismatch.
contract::PullRequestCreationInput topic_into_main() {
  return {.head = "topic", .base = "main", .title = "Fix it", .body = "", .draft = false};
}

// A REST pull request record as GitHub gives it; `head_repository` is a fork's for a fork.
Json listed_pull_request(std::uint64_t number, const std::string& head = "topic",
                         const std::string& base = "main",
                         const std::string& head_repository = "octo/hello") {
  // The number also goes into the title and the address, so the two agree unless a test changes
  // one. The sha is forty characters long, the length of a SHA-1 commit id.
  return {
      {"number", number},
      {"title", "Change " + std::to_string(number)},
      {"state", "open"},
      {"draft", false},
      {"user", {{"login", "mona"}}},
      {"head",
       {{"ref", head}, {"sha", std::string(40, 'a')}, {"repo", {{"full_name", head_repository}}}}},
      {"base", {{"ref", base}, {"repo", {{"full_name", "octo/hello"}}}}},
      {"created_at", "2024-01-02T03:04:05Z"},
      {"html_url", "https://github.com/octo/hello/pull/" + std::to_string(number)}};
}

// Comparing the encoded text instead of single fields also fixes the order of the members and
// shows an absent number as null.
std::string written(const hosting::CreatedPullRequest& created) {
  return *records::encode(created);
}

using PullRequestCreationTest = WithStandInGh;

// The slashes in both branch names make this test cover the encoding of the lookup as well as the
// reuse of the pull request found.
TEST_F(PullRequestCreationTest, AnOpenPullRequestOfTheSameBranchesIsReturnedAndNothingIsPosted) {
  Json existing = listed_pull_request(12, "feature/x", "release/1");
  // Only the case of the address differs from the expected one.
  existing["html_url"] = "https://GitHub.com/Octo/Hello/pull/12";
  gh_.respond_json(lookup("octo%3Afeature%2Fx", "release%2F1"), Json::array({existing}).dump());
  auto input = topic_into_main();
  input.head = "feature/x";
  input.base = "release/1";
  auto created = create_hosting_pull_request_work("octo/hello", input);
  ASSERT_TRUE(created.has_value()) << created.error();
  // The reply keeps the address in the spelling GitHub sent, with `created` false because the pull
  // request was there before.
  EXPECT_EQ(written(*created),
            R"({"number":12,"url":"https://GitHub.com/Octo/Hello/pull/12","created":false,)"
            R"("verified":true})");
  // The one call is the lookup. No evidence is noted for a creation that was not attempted.
  EXPECT_EQ(gh_.argvs().size(), 1U);
  EXPECT_EQ(evidence_count(), 0U);
}

// A lookup answer that does not match the request ends in an error and not in a POST, since
// posting could create a second pull request beside one that was merely misread.
TEST_F(PullRequestCreationTest, ExistingPullRequestAnswersThatCannotBeTrustedPostNothing) {
  struct Case {
    std::string name;
    Json answer;
    std::string message;
  };
  const std::string unfamiliar =
      "GitHub returned an unfamiliar existing pull request. Check GitHub before creating another.";
  // The lookup asks for open pull requests, yet the state in the answer is checked again, so a
  // closed record is refused too.
  Json closed = listed_pull_request(3);
  closed["state"] = "closed";
  Json numberless = listed_pull_request(3);
  numberless["number"] = 0;
  // Each of the first four records differs from an acceptable one in a single property, so the
  // refusal can be traced to that check. The last answer is no array at all and has a message of
  // its own.
  const std::vector<Case> cases{
      {"a fork's pull request",
       Json::array({listed_pull_request(3, "topic", "main", "mona/hello")}), unfamiliar},
      {"another head", Json::array({listed_pull_request(3, "topic2")}), unfamiliar},
      {"a closed one", Json::array({closed}), unfamiliar},
      {"number 0", Json::array({numberless}), unfamiliar},
      {"an object", Json::object({{"message", "Not Found"}}),
       "GitHub returned unexpected existing pull request data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    // The calls are cleared too, so that the count of one below covers this case alone.
    gh_.clear_calls();
    gh_.respond_json(lookup("octo%3Atopic", "main"), c.answer.dump());
    auto created = create_hosting_pull_request_work("octo/hello", topic_into_main());
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), c.message);
    EXPECT_EQ(gh_.argvs().size(), 1U);
  }
  EXPECT_EQ(evidence_count(), 0U);
}

TEST_F(PullRequestCreationTest, TheCreationIsPostedWithSortedKeysAndTheTitleTrimmed) {
  // An empty list means that no open pull request joins these branches, which lets the creation go
  // on to the POST.
  gh_.respond_json(lookup("octo%3Atopic", "main"), "[]");
  gh_.respond(kPost, GhResponse().out("HTTP/2.0 201 Created\r\nContent-Type: application/json\r\n"
                                      "\r\n" +
                                      listed_pull_request(41).dump()));
  auto input = topic_into_main();
  // Blanks on both sides are trimmed, a tab and the three-byte ideographic space included, while
  // the quotes inside the title stay and are escaped in the JSON.
  input.title = " \xE3\x80\x80 Fix \"it\"\t ";  // an ideographic space leads
  input.body = "Line 1\nLine 2";
  input.draft = true;
  auto created = create_hosting_pull_request_work("octo/hello", input);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ(written(*created),
            R"({"number":41,"url":"https://github.com/octo/hello/pull/41","created":true,)"
            R"("verified":true})");
  auto calls = gh_.calls();
  ASSERT_EQ(calls.size(), 2U);
  // Call 0 is the lookup and call 1 the POST.
  EXPECT_EQ(calls[1].argv, kPost);
  // The keys stand in alphabetical order, base, body, draft, head, title, and not in the order of
  // the input's members. The line break in the body is sent as the escape `\n`.
  EXPECT_EQ(calls[1].stdin_text,
            R"({"base":"main","body":"Line 1\nLine 2","draft":true,"head":"topic",)"
            R"("title":"Fix \"it\""})");
  EXPECT_EQ(gh_evidence("gh_pr_create"),
            "supported: GitHub accepted creation and the PR identity passed validation.");
}

// Once GitHub has answered 201 the pull request may exist, so a body that cannot be matched still
// gives a success and not an error. That reply has `created` true, `verified` false, a null number
// and the address of the repository's pull request list.
TEST_F(PullRequestCreationTest, OnlyA201IsAcceptedAndOnlyAVerifiedBodyNamesThePullRequest) {
  const std::string status =
      "GitHub returned an unexpected creation status. Check GitHub before retrying.";
  const std::string unverified =
      R"({"number":null,"url":"https://github.com/octo/hello/pulls","created":true,)"
      R"("verified":false})";
  const std::string verified =
      R"({"number":41,"url":"https://github.com/octo/hello/pull/41","created":true,)"
      R"("verified":true})";
  const std::string record = listed_pull_request(41).dump();
  struct Case {
    std::string name;
    std::string output;
    std::string reply;  // the written record, or the message
    // None when no evidence is expected, which is the case for the answers without a 201 status.
    std::optional<std::string> evidence;
  };
  const std::string odd_body =
      "unverified: GitHub accepted creation with an unfamiliar body. Check GitHub before another "
      "submission.";
  // The status is judged before the body: a perfect record under status 200 is still an error.
  // Header lines may end in a bare line feed as well as in CR LF. A body naming head `x` instead
  // of `topic` counts as unfamiliar, though it is a well-formed record with number 41.
  const std::vector<Case> cases{
      {"status 200", "HTTP/2.0 200 OK\r\n\r\n" + record, status, std::nullopt},
      {"no output", "", status, std::nullopt},
      {"no status word", "HTTP/2.0\r\n\r\n" + record, status, std::nullopt},
      {"headers ended by a bare blank line", "HTTP/1.1 201 Created\nX-A: b\n\n" + record, verified,
       "supported: GitHub accepted creation and the PR identity passed validation."},
      {"no body", "HTTP/2.0 201 Created\r\nX-A: b", unverified, odd_body},
      {"an empty body", "HTTP/2.0 201 Created\r\n\r\n", unverified, odd_body},
      {"a body that is no JSON", "HTTP/2.0 201 Created\r\n\r\n<html>busy</html>", unverified,
       odd_body},
      {"another pull request's body",
       "HTTP/2.0 201 Created\r\n\r\n" + listed_pull_request(41, "x").dump(), unverified, odd_body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Evidence is compared for each case, also where none is expected, so what an earlier case
    // noted must not remain.
    reset_tool_detection();
    gh_.clear_responses();
    gh_.respond_json(lookup("octo%3Atopic", "main"), "[]");
    gh_.respond(kPost, GhResponse().out(c.output));
    auto created = create_hosting_pull_request_work("octo/hello", topic_into_main());
    // Success and failure are folded into one text, so a case that ends the wrong way shows up as
    // a plain difference of texts.
    EXPECT_EQ(created ? written(*created) : created.error(), c.reply);
    EXPECT_EQ(gh_evidence("gh_pr_create"), c.evidence);
  }
}

// A timeout leaves open whether GitHub took the request, and the message says so. A gh that exits
// with an error gets a different message, which still asks the user to look for an existing pull
// request.
TEST_F(PullRequestCreationTest, AFailedPostSaysWhetherItMayHaveBeenAccepted) {
  gh_.respond_json(lookup("octo%3Atopic", "main"), "[]");
  // The delayed answer would be a 201, but the deadline set below runs out first, so the outcome
  // stays unknown.
  gh_.respond(kPost, GhResponse().delay(60'000).out("HTTP/2.0 201 Created\r\n\r\n{}"));
  // The deadline also bounds the lookup before the post: it must leave that room on a slow machine.
  hosting::override_gh_deadlines(hosting::GhDuration(3'000));
  auto timed_out = create_hosting_pull_request_work("octo/hello", topic_into_main());
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_EQ(timed_out.error(),
            "Pull request creation timed out and may have been accepted. Check GitHub before "
            "retrying.");
  EXPECT_EQ(gh_evidence("gh_pr_create"),
            "unverified: Pull request creation could not be verified.");

  // Removes the short deadline, so that the second half fails through the exit code of gh and not
  // through a timeout.
  hosting::override_gh_deadlines(std::nullopt);
  reset_tool_detection();
  gh_.clear_responses();
  gh_.respond_json(lookup("octo%3Atopic", "main"), "[]");
  // A complaint about an unknown flag turns the evidence into "unsupported", where the timeout
  // gave "unverified". The text gh printed does not appear in the error returned to the caller.
  gh_.respond(kPost,
              GhResponse().err("unknown flag: --input\nthis gh does not support it\n").exit(1));
  auto refused = create_hosting_pull_request_work("octo/hello", topic_into_main());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "GitHub could not create the pull request. Check sign-in, repository access, that the "
            "source branch is pushed, and that it has changes against the target. Check GitHub for "
            "an existing PR before retrying.");
  EXPECT_EQ(gh_evidence("gh_pr_create"),
            "unsupported: Pull request creation could not be verified.");
}

// Registers numbered list pages that hold 100 entries each, except the last, whose size the test
// chooses. That size decides whether the reader sees the end of a list.
class PullRequestCreationOptionsTest : public WithStandInGh {
 protected:
  void answer_branch_pages(std::size_t pages, std::size_t last_page_size) {
    for (std::size_t page = 1; page <= pages; ++page) {
      Json names = Json::array();
      const std::size_t size = page == pages ? last_page_size : 100;
      for (std::size_t i = 0; i < size; ++i) {
        names.push_back({{"name", "b" + std::to_string(page) + "-" + std::to_string(i)}});
      }
      gh_.respond_json(
          {"api", "repos/octo/hello/branches?per_page=100&page=" + std::to_string(page)},
          names.dump());
    }
  }
  // Numbers are built from page and index, so they differ between pages: page 1 holds 1000 to 1099
  // and page 2 starts at 2000.
  void answer_pull_pages(std::size_t pages, std::size_t last_page_size) {
    for (std::size_t page = 1; page <= pages; ++page) {
      Json pulls = Json::array();
      const std::size_t size = page == pages ? last_page_size : 100;
      for (std::size_t i = 0; i < size; ++i) pulls.push_back(listed_pull_request(page * 1000 + i));
      gh_.respond_json(pull_page(page), pulls.dump());
    }
  }
  // Used both to register answers and to check the calls, so the two cannot drift apart in
  // spelling.
  static std::vector<std::string> pull_page(std::size_t page) {
    return {"api", "repos/octo/hello/pulls?state=open&per_page=100&page=" + std::to_string(page)};
  }
  // The same sentence follows "supported: " after a success and "unverified: " after a failure.
  const std::string kEvidence =
      "Pull request branch and existing-PR options are validated when the creation form opens.";
};

TEST_F(PullRequestCreationOptionsTest, ListsStopAtAShortPageOrAfterTenFullOnes) {
  gh_.respond_json({"api", "repos/octo/hello"}, R"({"default_branch":"trunk"})");
  // A single page with two names is short, so the branch list is complete without a request for
  // page 2.
  answer_branch_pages(1, 2);
  // Exactly 100 open pull requests: the empty second page proves the end.
  answer_pull_pages(2, 0);
  auto options = query_pull_request_creation_options_work("octo/hello");
  ASSERT_TRUE(options.has_value()) << options.error();
  nlohmann::ordered_json reply = nlohmann::ordered_json::parse(*records::encode(*options));
  EXPECT_EQ(reply["defaultBranch"], "trunk");
  EXPECT_EQ(reply["branches"].dump(), R"(["b1-0","b1-1"])");
  EXPECT_EQ(reply["branchesComplete"], true);
  EXPECT_EQ(reply["openPullRequests"].size(), 100U);
  EXPECT_EQ(reply["openPullRequests"][0]["number"], 1000);
  EXPECT_EQ(reply["pullRequestsComplete"], true);
  // The pull request pages are read after the branches, so the last call is the empty second page.
  EXPECT_EQ(gh_.argvs().back(), pull_page(2));
  EXPECT_EQ(gh_evidence("gh_pr_creation_options"), "supported: " + kEvidence);

  gh_.clear_responses();
  // The calls of the first query have to go, or the count of 21 below would include them.
  gh_.clear_calls();
  gh_.respond_json({"api", "repos/octo/hello"}, R"({"default_branch":"trunk"})");
  answer_branch_pages(10, 100);
  // One page more than the limit is answered, so a reader that went too far would get a valid page
  // and be caught by the counts instead of by a missing answer.
  answer_pull_pages(11, 100);
  options = query_pull_request_creation_options_work("octo/hello");
  ASSERT_TRUE(options.has_value()) << options.error();
  EXPECT_EQ(options->branches.size(), 1000U);
  // All ten pages were full, so the end was not seen and the list is reported as incomplete,
  // although it may stop at exactly 1000.
  EXPECT_FALSE(options->branchesComplete);
  EXPECT_EQ(options->openPullRequests.size(), 1000U);
  EXPECT_FALSE(options->pullRequestsComplete);
  // 1 + 10 + 10: the eleventh page is never asked for.
  EXPECT_EQ(gh_.argvs().size(), 21U);
  EXPECT_EQ(gh_.argvs().back(), pull_page(10));
}

TEST_F(PullRequestCreationOptionsTest, AnyFailureEndsTheOptionsAsUnverified) {
  struct Case {
    std::string name;
    std::string repository_answer;
    std::string first_pull_page;
    std::string message;
  };
  const std::vector<Case> cases{
      {"no default branch", R"({"name":"hello"})", "[]",
       "GitHub repository was missing default_branch."},
      {"an empty default branch", R"({"default_branch":""})", "[]",
       "GitHub returned an empty default branch."},
      {"a pull page that is no list", R"({"default_branch":"main"})", R"({"items":[]})",
       "GitHub pull request response was not an array."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_tool_detection();
    gh_.clear_responses();
    gh_.respond_json({"api", "repos/octo/hello"}, c.repository_answer);
    // One empty branch page is a valid and complete list, so the branches cannot be the cause of
    // the failure in these cases.
    answer_branch_pages(1, 0);
    gh_.respond_json(pull_page(1), c.first_pull_page);
    auto options = query_pull_request_creation_options_work("octo/hello");
    ASSERT_FALSE(options.has_value());
    EXPECT_EQ(options.error(), c.message);
    EXPECT_EQ(gh_evidence("gh_pr_creation_options"), "unverified: " + kEvidence);
  }
}

}  // namespace
}  // namespace vellumark::testing
