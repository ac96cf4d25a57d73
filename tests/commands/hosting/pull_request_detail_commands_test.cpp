#include "commands/hosting/pull_request_detail_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using nlohmann::json;

// A well-formed commit id, used wherever a case is about something other than the head.
const std::string kHead(40, 'a');
const std::string kMapping = "Unsupported GitHub repository mapping.";
const std::string kNumber = "Unsupported pull request number.";

class PullRequestDetailCommands : public WithStandInGh {
 protected:
  CommandOutcome call(std::string_view name, const json& arguments) {
    return call_handler(handlers_, name, arguments.dump());
  }
  // The reply of a call that passed every check and ran gh, which had no answer for it.
  void expect_reached_gh(std::string_view name, const json& arguments) {
    // Clears first so that the count belongs to this call alone. The call must fail, as gh has no
    // answer, and exactly one run must be recorded: none would mean a check refused it, and two
    // that it went on after the failure.
    gh_.clear_calls();
    auto outcome = call(name, arguments);
    ASSERT_FALSE(outcome.has_value()) << *outcome;
    EXPECT_EQ(gh_.argvs().size(), 1U) << outcome.error();
  }
  std::vector<CommandHandler> handlers_ = pull_request_detail_commands();
};

// Takes json values so that a number beyond the signed 32-bit range can be passed as it is.
json pull_request_args(json repository, json number, json head) {
  return {{"repository", repository}, {"number", number}, {"headSha", head}};
}

TEST_F(PullRequestDetailCommands, RefusedPullRequestCallsNeverReachGh) {
  struct Case {
    std::string name;
    json arguments;
    std::string details;  // the files command's reply is the same, but for the head text
  };
  // A marker, not a message: the details and files commands word a bad head differently, so the
  // loop swaps it for the text of each.
  const std::string head = "unexpected head";
  const std::vector<Case> cases{
      {"three parts", pull_request_args("octo/hello/x", 7, kHead), kMapping},
      {"an empty owner", pull_request_args("/hello", 7, kHead), kMapping},
      {"a dot part", pull_request_args("./hello", 7, kHead), kMapping},
      {"a dot-dot part", pull_request_args("octo/..", 7, kHead), kMapping},
      {"a blank", pull_request_args("octo/hel lo", 7, kHead), kMapping},
      {"a quote, which would reach the query", pull_request_args("octo/he\"llo", 7, kHead),
       kMapping},
      {"number 0", pull_request_args("octo/hello", 0, kHead), kNumber},
      {"number 2,147,483,648", pull_request_args("octo/hello", 2'147'483'648ULL, kHead), kNumber},
      {"a head of 39 digits", pull_request_args("octo/hello", 7, std::string(39, 'a')), head},
      {"a head of 41 digits", pull_request_args("octo/hello", 7, std::string(41, 'a')), head},
      {"a head with a g", pull_request_args("octo/hello", 7, std::string(39, 'a') + "g"), head},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool head_case = c.details == head;
    auto details = call("query_hosting_pr_details", c.arguments);
    // An expected equals an unexpected only when it holds an error with the same value, so this
    // one comparison checks both the refusal and its text.
    EXPECT_EQ(details, std::unexpected(head_case ? "GitHub returned an unexpected commit identity."
                                                 : c.details));
    auto files = call("query_hosting_pr_files", c.arguments);
    EXPECT_EQ(files,
              std::unexpected(head_case ? "GitHub returned an unexpected pull request commit."
                                        : c.details));
    // The linked tickets call is made without a head, so the head cases have nothing to test
    // there. For the others headSha is removed and the same repository or number message must come
    // back.
    if (!head_case) {
      json ticket_args = c.arguments;
      ticket_args.erase("headSha");
      EXPECT_EQ(call("query_hosting_linked_tickets", ticket_args), std::unexpected(c.details));
    }
  }
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);
}

TEST_F(PullRequestDetailCommands, TheWidestAcceptedValuesReachGh) {
  // The number is 2^31 - 1, one below the value refused above. The head has 64 digits in upper
  // case, so 40 is not the sole accepted length, and the names bring in a hyphen, a dot and an
  // underscore.
  json widest = pull_request_args("Octo-Org.x/hello_world", 2'147'483'647, std::string(64, 'F'));
  expect_reached_gh("query_hosting_pr_details", widest);
  expect_reached_gh("query_hosting_pr_files", widest);
  // Removed for the tickets command, which is called without a head here too.
  widest.erase("headSha");
  expect_reached_gh("query_hosting_linked_tickets", widest);
}

// One entry of a comparison batch. The number comes last with a default, since few cases care
// about it.
json comparison(json repository, json branch, json head, json number = 7) {
  return {
      {"repository", repository}, {"number", number}, {"baseRefName", branch}, {"headSha", head}};
}

TEST_F(PullRequestDetailCommands, ComparisonBatchesAreCheckedBeforeGhRuns) {
  const std::string branch = "Unsupported pull request target branch.";
  const std::string head = "Unsupported pull request head commit.";
  json good = comparison("octo/hello", "main", kHead);
  // Makes `size` copies of the valid request and then overwrites those at the given positions.
  // Positions count from 0 and must stay below size: indexing a json array past its end would
  // lengthen it with nulls and change the batch being tested.
  auto batch = [&](std::size_t size,
                   const std::vector<std::pair<std::size_t, json>>& replaced = {}) {
    json requests = json::array();
    for (std::size_t i = 0; i < size; ++i) requests.push_back(good);
    for (const auto& [at, request] : replaced) requests[at] = request;
    return json{{"requests", requests}};
  };
  struct Case {
    std::string name;
    json arguments;
    std::string reply;
  };
  // The 26-request batch also holds a request that is wrong in its repository, branch and head,
  // yet the size message must win. In the batch of five, index 2 has the head "abc" and index 3
  // the repository "bad"; the head's message shows that checking stops at the first bad request.
  const std::vector<Case> cases{
      // Refused by its size before any request is looked at.
      {"26 requests", batch(26, {{0, comparison("a/b/c", "", "x")}}),
       "Too many pull request comparisons requested."},
      {"a bad repository", batch(2, {{1, comparison("octo", "main", kHead)}}), kMapping},
      {"an empty branch", batch(1, {{0, comparison("octo/hello", "", kHead)}}), branch},
      {"a branch of 256 bytes",
       batch(1, {{0, comparison("octo/hello", std::string(256, 'b'), kHead)}}), branch},
      {"a branch with a tab", batch(1, {{0, comparison("octo/hello", "ma\tin", kHead)}}), branch},
      {"a branch with U+0085", batch(1, {{0, comparison("octo/hello", "ma\u0085in", kHead)}}),
       branch},
      {"a branch with U+007F", batch(1, {{0, comparison("octo/hello", "ma\u007fin", kHead)}}),
       branch},
      {"a head of 39 digits",
       batch(1, {{0, comparison("octo/hello", "main", std::string(39, 'a'))}}), head},
      {"a head with a g", batch(1, {{0, comparison("octo/hello", "main", std::string(40, 'g'))}}),
       head},
      // Checked in list order, each request whole before the next.
      {"the third's head before the fourth's repository",
       batch(5,
             {{2, comparison("octo/hello", "main", "abc")}, {3, comparison("bad", "main", kHead)}}),
       head},
      {"a negative number", batch(1, {{0, comparison("octo/hello", "main", kHead, -1)}}),
       "invalid args `requests` for command `query_hosting_pr_comparisons`: invalid value: "
       "integer `-1`, expected u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call("query_hosting_pr_comparisons", c.arguments), std::unexpected(c.reply));
  }
  // Checked before the empty batch is tried, so that a stray call is blamed on the right group of
  // cases.
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);

  // Nothing to compare: no gh run, no evidence.
  EXPECT_EQ(call("query_hosting_pr_comparisons", json{{"requests", json::array()}}), "[]");
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);

  // The counterparts of the refusals: 25 requests against 26, 255 bytes against 256, and U+00A0,
  // the first character after the control range that U+0085 belongs to. The reply stays empty
  // because the loop below reads just the name and arguments.
  const std::vector<Case> accepted{
      {"25 requests", batch(25), ""},
      {"a branch of 255 bytes",
       batch(1, {{0, comparison("octo/hello", std::string(255, 'b'), kHead)}}), ""},
      {"a branch with U+00A0", batch(1, {{0, comparison("octo/hello", "ma\u00a0in", kHead)}}), ""},
      {"an upper-case head of 64",
       batch(1, {{0, comparison("octo/hello", "main", std::string(64, 'F'))}}), ""},
      // The number is GitHub's to judge.
      {"number 0", batch(1, {{0, comparison("octo/hello", "main", kHead, 0)}}), ""},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.name);
    // The helper demands exactly one gh run, so the batch of 25 also shows that its requests do
    // not each start a run of their own.
    expect_reached_gh("query_hosting_pr_comparisons", c.arguments);
  }
}

TEST_F(PullRequestDetailCommands, ARepliedComparisonListIsABareArray) {
  // The answer for one request: one commit behind, and no review threads with no further page,
  // which gives the count of 0 in the reply.
  json block = {
      {"ref", {{"compare", {{"behindBy", 1}}}}},
      {"pullRequest",
       {{"reviewThreads", {{"nodes", json::array()}, {"pageInfo", {{"hasNextPage", false}}}}}}}};
  // Matched by its first two arguments, so the test does not depend on the query text that
  // follows. The block sits under pr0, the key for the first request.
  gh_.respond_to_prefix({"api", "graphql"},
                        GhResponse().out(json{{"data", {{"pr0", block}}}}.dump()));
  // Compares the raw text, which fixes the member order and shows there is no enclosing object.
  // Repository and number are carried over from the request, while its branch and head are not
  // repeated.
  EXPECT_EQ(call("query_hosting_pr_comparisons",
                 json{{"requests", json::array({comparison("octo/hello", "main", kHead)})}}),
            R"([{"repository":"octo/hello","number":7,"behindBy":1,"unresolvedCommentCount":0}])");
}

}  // namespace
}  // namespace vellumark::testing
