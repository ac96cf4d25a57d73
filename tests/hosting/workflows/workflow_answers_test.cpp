// gh's answers to the workflow requests are judged by what they say, never guessed at.
#include "hosting/workflows/workflow_answers.h"

#include <gtest/gtest.h>

#include "support/deep_json.h"

namespace vellumark::hosting {
namespace {

TEST(WorkflowAnswers, AWorkflowDefinitionIsUtf8NotBlankAndAtMostOneMebibyte) {
  const std::string empty_or_large = "GitHub workflow definition was empty or too large.";
  const std::string not_utf8 = "GitHub workflow definition was not valid UTF-8.";
  // The first line is 22 bytes with its newline, so the padding brings the text to exactly
  // 1,048,576 bytes, the largest size accepted. One more "#" is too large.
  const std::string largest = "on: workflow_dispatch\n" + std::string(1'048'576 - 22, '#');
  struct Case {
    std::string output;
    std::string failure;  // empty: passes unchanged
  };
  // Blank includes Unicode spaces such as U+00A0 and U+3000, not just ASCII ones. The last case is
  // both too large and cut off inside a character, and it must be reported as invalid UTF-8, so
  // the encoding is checked before the size.
  const Case cases[] = {
      {largest, ""},
      {largest + "#", empty_or_large},
      {"  name: ci  \n", ""},  // not trimmed
      {"", empty_or_large},
      {" \t\r\n\u00a0\u3000", empty_or_large},
      {"name: \xff", not_utf8},
      {std::string(1'048'577, ' ') + "\xc3", not_utf8},
  };
  for (const Case& c : cases) {
    auto read = read_workflow_definition(c.output);
    if (c.failure.empty()) {
      EXPECT_EQ(read.value(), c.output) << c.output.size();
    } else {
      EXPECT_EQ(read.error(), c.failure) << c.output.size();
    }
  }
}

TEST(WorkflowAnswers, ARunActionIsJudgedByTheStatusCodeOfItsFirstLine) {
  struct Case {
    const char* output;
    const char* code;
    bool accepted;
  };
  // The first word must begin with "HTTP/" in capitals, and the second must equal the wanted code
  // in full, so 2010 does not pass for 201. The version after the slash is not checked, which lets
  // "HTTP/ 201" through. A leading newline leaves the first line empty, and a code on the second
  // line does not count. An invalid UTF-8 byte refuses the answer even when the code is right.
  const Case cases[] = {
      {"HTTP/2.0 201 Created\nContent-Length: 0\n\n", "201", true},
      {"HTTP/1.1 202 Accepted\r\nServer: GitHub.com\r\n\r\n{}", "202", true},
      {"HTTP/2.0 201", "201", true},
      {"HTTP/2.0\u00a0201 Created", "201", true},  // split at Unicode white space
      {"HTTP/2.0 202 Accepted\n", "201", false},   // a rerun wants 201
      {"HTTP/2.0 201 Created\n", "202", false},    // a cancellation wants 202
      {"HTTP/ 201 Created\n", "201", true},
      {"HTTP 201 Created\n", "201", false},
      {"http/2.0 201 Created\n", "201", false},
      {"HTTP/2.0 2010 Created\n", "201", false},
      {"\nHTTP/2.0 201 Created\n", "201", false},
      {"HTTP/2.0\n201\n", "201", false},
      {"", "201", false},
      {"HTTP/2.0 201 \xff\n", "201", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_http_status(c.output, c.code), c.accepted) << c.output << " / " << c.code;
  }
}

TEST(WorkflowAnswers, ARerunFailureIsSaidInRerunWords) {
  // The first three messages speak of cancelling, inputs or a branch and are replaced with words
  // that fit a rerun. The other three come back unchanged: denied access and a timeout read the
  // same for a rerun, and a message in different letter case is not recognised.
  const std::pair<std::string, std::string> cases[] = {
      {"GitHub could not cancel the run. It may already have finished.",
       "GitHub could not rerun this run. It may be active or ineligible for rerun."},
      {"GitHub rejected this run. Check that the workflow supports manual runs, the branch "
       "exists, and all required inputs are valid.",
       "GitHub rejected this rerun. Check the run's age and rerun limit on GitHub."},
      {"GitHub could not find this workflow or branch. Check repository access and the selected "
       "ref.",
       "GitHub could not find this run. Check repository access and whether the run still "
       "exists."},
      {"GitHub denied workflow access. Check Actions write permission, organization policy, and "
       "SSO authorization.",
       "GitHub denied workflow access. Check Actions write permission, organization policy, and "
       "SSO authorization."},
      {"GitHub workflow request timed out. Check Actions before retrying; the action may have "
       "been accepted.",
       "GitHub workflow request timed out. Check Actions before retrying; the action may have "
       "been accepted."},
      {"GitHub Could Not Cancel The Run.", "GitHub Could Not Cancel The Run."},  // case counts
  };
  for (const auto& [failure, said] : cases) EXPECT_EQ(reworded_rerun_failure(failure), said);
}

TEST(WorkflowAnswers, ADispatchAnswerGivesARunAddressOnlyOfThisRepository) {
  // The prefix ends in a slash after "runs", so an accepted address continues with the run itself.
  // It is compared with letter case intact, which is why "Octo" is refused below.
  const std::string prefix = "https://github.com/octo/app/actions/runs/";
  struct Case {
    const char* output;
    std::optional<std::string> url;
    bool familiar;
  };
  // An empty answer is familiar but has no address, so a missing address alone does not mean the
  // answer was strange. JSON without a usable html_url, an address in another repository and plain
  // text are all unfamiliar. The no-break space counts as content here, although the definition
  // check above treats it as blank.
  const Case cases[] = {
      {"", std::nullopt, true},
      {" \t\r\n\f", std::nullopt, true},
      {R"({"html_url": "https://github.com/octo/app/actions/runs/77"})",
       "https://github.com/octo/app/actions/runs/77", true},
      {R"({"html_url": "https://github.com/octo/other/actions/runs/77"})", std::nullopt, false},
      {R"({"html_url": "https://github.com/Octo/app/actions/runs/77"})", std::nullopt, false},
      {R"({"html_url": 77})", std::nullopt, false},
      {R"({"id": 77})", std::nullopt, false},
      {R"(["https://github.com/octo/app/actions/runs/77"])", std::nullopt, false},
      {"accepted", std::nullopt, false},
      {"\u00a0", std::nullopt, false},  // only ASCII white space is an empty answer
  };
  for (const Case& c : cases) {
    // Both results are checked for each case, because the address alone cannot tell an empty
    // answer from an unknown one.
    DispatchAnswer answer = read_dispatch_answer(c.output, prefix);
    EXPECT_EQ(answer.run_url, c.url) << c.output;
    EXPECT_EQ(answer.familiar, c.familiar) << c.output;
  }
  // An answer nested far past any real one is an answer this code does not know, no crash.
  for (const std::string& output : testing::hostile_json_lines()) {
    // The reader has to return normally for these lines as well; an exception escaping from it
    // would fail the test.
    DispatchAnswer answer = read_dispatch_answer(output, prefix);
    EXPECT_EQ(answer.run_url, std::nullopt);
    EXPECT_FALSE(answer.familiar);
  }
}

}  // namespace
}  // namespace vellumark::hosting
