#include "hosting/gh_runners.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "hosting/gh_failure_messages.h"
#include "hosting_test_support.h"
#include "support/deep_json.h"

namespace vellumark::testing {
namespace {

using hosting::GhRequestKind;
using hosting::run_gh_api_get;
using hosting::run_gh_command;
using hosting::run_gh_graphql_query;
using Strings = std::vector<std::string>;

constexpr std::uint64_t kMiB = 1024ULL * 1024;
const std::string kOverLimit(hosting::kGhOutputOverLimit);
// The REST runner's single answer for a gh that ran and failed, whatever the cause.
const std::string kRepositoryData =
    "GitHub could not return this repository data. Check gh sign-in, repository access, network, "
    "or rate limits.";

class GhRunnerTest : public WithStandInGh {
 protected:
  // These lists must equal what the runners build, argument for argument, because responses are
  // registered under them and recorded calls are compared with them.
  const Strings api_path{"api", "repos/octo/hello"};
  const Strings graphql{"api", "graphql", "-f", "query=query { viewer { login } }"};
  const Strings workflow_view{"workflow", "view", "7", "--yaml", "--repo", "octo/hello"};

  hosting::GhResult<hosting::Json> api() { return run_gh_api_get(gh(), "repos/octo/hello"); }
  hosting::GhResult<hosting::Json> query() {
    return run_gh_graphql_query(gh(), "query { viewer { login } }", hosting::GhDuration(20'000));
  }
  // The kind does not change the arguments; it selects the timeout message, since a request that
  // may have acted needs a different warning than a read.
  hosting::GhResult<std::string> command(GhRequestKind kind = GhRequestKind::Read) {
    return run_gh_command(gh(), workflow_view, std::nullopt, kind);
  }
};

// A JSON string of exactly `size` bytes.
GhResponse json_text_of_size(std::uint64_t size) {
  // The two quotes count toward the size, hence the fill of size − 2. The subtraction is unsigned,
  // so size must be at least 2.
  return GhResponse().out("\"").out_fill(size - 2, "\"");
}

TEST_F(GhRunnerTest, OutputUpToTheLimitPassesAndOneByteMoreFailsOnlyAfterGhHasWrittenIt) {
  struct Case {
    std::uint64_t size;
    bool passes;
  };
  // 16 MiB is the largest output accepted. One byte more tests the exact edge, and 17 MiB an
  // output well past it.
  for (Case c : {Case{16 * kMiB, true}, Case{17 * kMiB, false}, Case{16 * kMiB + 1, false}}) {
    SCOPED_TRACE(c.size);
    gh_.clear_responses();
    gh_.clear_calls();
    gh_.respond(api_path, json_text_of_size(c.size));
    gh_.respond(workflow_view, GhResponse().out_fill(c.size));
    auto json = api();
    auto bytes = command();
    if (c.passes) {
      ASSERT_TRUE(json.has_value()) << json.error();
      // Parsing removes the quotes, so 16,777,216 bytes of output become a string of 16,777,214.
      EXPECT_EQ(json->get_ref<const std::string&>().size(), c.size - 2);
      ASSERT_TRUE(bytes.has_value()) << bytes.error();
      EXPECT_EQ(bytes->size(), c.size);
    } else {
      EXPECT_EQ(json, std::unexpected(kOverLimit));
      EXPECT_EQ(bytes, std::unexpected(kOverLimit));
    }
    // The pipe was drained to the end: gh was never cut off mid-write.
    EXPECT_EQ(gh_.finished(), (std::vector<Strings>{api_path, workflow_view}));
  }
}

TEST_F(GhRunnerTest, StandardErrorOverSixtyFourKibibytesFailsEvenWhenGhSucceeds) {
  // 70,000 bytes exceed the limit of 64 × 1024 = 65,536. Standard output is complete and valid
  // here, so the error can come from standard error alone.
  gh_.respond(workflow_view, GhResponse().out("name: ci\n").err_fill(70'000));
  gh_.respond(graphql, GhResponse().out(R"({"data":{}})").err_fill(70'000));
  EXPECT_EQ(command(), std::unexpected(kOverLimit));
  EXPECT_EQ(query(), std::unexpected(kOverLimit));
  gh_.clear_responses();
  // Exactly 65,536 bytes still pass.
  gh_.respond(workflow_view, GhResponse().out("name: ci\n").err_fill(65'536));
  EXPECT_EQ(command(), "name: ci\n");
}

TEST_F(GhRunnerTest, GraphqlErrorsAreJoinedAndClassifiedWhileAnEmptyListPasses) {
  struct Case {
    std::string answer;
    std::optional<std::string> failure;
  };
  // An empty errors list counts as success and the data is returned. Otherwise the messages are
  // joined and classified, so a known phrase such as the unresolved host takes precedence over the
  // general GraphQL answer.
  const std::vector<Case> cases{
      {R"({"data":{"viewer":{"login":"octo"}},"errors":[]})", std::nullopt},
      {R"({"errors":[{"message":"A"},{"message":"B"}]})",
       "GitHub rejected the pull request query. Check GitHub CLI compatibility in Settings > "
       "Tools."},
      {R"({"errors":[{"message":"Could NOT Resolve host"}]})",
       "GitHub CLI cannot reach api.github.com. Check your network connection."},
      // Members without a text message are skipped; the prefix alone still names GraphQL.
      {R"({"errors":[{"code":1},{"message":7}]})",
       "GitHub rejected the pull request query. Check GitHub CLI compatibility in Settings > "
       "Tools."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    gh_.clear_responses();
    gh_.respond_json(graphql, c.answer);
    auto answer = query();
    if (c.failure) {
      EXPECT_EQ(answer, std::unexpected(*c.failure));
    } else {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_EQ((*answer)["data"]["viewer"]["login"], "octo");
    }
  }
}

TEST_F(GhRunnerTest, AGhKilledBySignalAfterValidJsonNeverSucceeds) {
  for (int signal_number : {SIGTERM, SIGKILL, SIGSEGV}) {
    SCOPED_TRACE(signal_number);
    gh_.clear_responses();
    // The output is valid JSON, so only the way the process ended shows the failure. A runner that
    // parsed first and ignored the signal would report success.
    GhResponse dies = GhResponse().out(R"({"data":{}})").killed_by(signal_number);
    gh_.respond(api_path, dies);
    gh_.respond(graphql, dies);
    gh_.respond(workflow_view, dies);
    EXPECT_EQ(api(), std::unexpected(kRepositoryData));
    EXPECT_EQ(query(), std::unexpected(std::string(
                           "GitHub CLI could not complete the pull request query. Check `gh auth "
                           "status` and retry.")));
    EXPECT_EQ(command(), std::unexpected(std::string(
                             "GitHub CLI could not complete the workflow request. Check sign-in "
                             "and access, then retry.")));
  }
}

TEST_F(GhRunnerTest, TheDeadlineEndsGhWithEachRunnersOwnMessage) {
  hosting::override_gh_deadlines(hosting::GhDuration(150));
  // An empty prefix matches any argument list, so one response serves all the runners.
  gh_.respond_to_prefix({}, GhResponse().out("{}").delay(30'000));
  EXPECT_EQ(api(), std::unexpected(std::string("GitHub repository request timed out.")));
  EXPECT_EQ(query(), std::unexpected(std::string("GitHub pull request request timed out.")));
  EXPECT_EQ(command(GhRequestKind::Read),
            std::unexpected(std::string("GitHub workflow definition request timed out.")));
  // After a timeout a request that changes something may still have been carried out, so the
  // message asks the user to check before retrying.
  EXPECT_EQ(command(GhRequestKind::MayHaveActed),
            std::unexpected(std::string("GitHub workflow request timed out. Check Actions before "
                                        "retrying; the action may have been accepted.")));
  EXPECT_TRUE(gh_.finished().empty());
}

TEST_F(GhRunnerTest, AGhThatNeverReadsItsInputTimesOutInsteadOfHangingTheWriter) {
  hosting::override_gh_deadlines(hosting::GhDuration(300));
  Strings dispatch{"api",     "-X", "POST", "repos/octo/hello/actions/workflows/7/dispatches",
                   "--input", "-"};
  gh_.respond(dispatch, GhResponse().delay(30'000).never_reads_input());
  // 4 MiB is far more than a pipe buffers by default, so writing it blocks when nobody reads. The
  // deadline has to cover the write as well as the wait for output.
  std::string body(4 * kMiB, 'i');
  EXPECT_EQ(run_gh_command(gh(), dispatch, body, GhRequestKind::MayHaveActed),
            std::unexpected(std::string("GitHub workflow request timed out. Check Actions before "
                                        "retrying; the action may have been accepted.")));
}

TEST_F(GhRunnerTest, AGrandchildHoldingThePipesDoesNotHoldTheAnswer) {
  // Another process keeps the pipes open for 60 s after gh has answered, so end of file does not
  // arrive when gh exits. The runner must take the exit as the end of the answer.
  gh_.respond(api_path, GhResponse().out(R"({"full_name":"octo/hello"})").hold_pipes(60'000));
  gh_.respond(workflow_view, GhResponse().out("name: ci\n").hold_pipes(60'000));
  auto json = api();
  ASSERT_TRUE(json.has_value()) << json.error();
  EXPECT_EQ((*json)["full_name"], "octo/hello");
  EXPECT_EQ(command(), "name: ci\n");
}

TEST_F(GhRunnerTest, EveryCallGetsExactlyItsArgumentsItsInputAndTheGithubHost) {
  gh_.respond_to_prefix({}, GhResponse().out("{}"));
  Strings dispatch{"api",     "-X", "POST", "repos/octo/hello/actions/workflows/7/dispatches",
                   "--input", "-"};
  ASSERT_TRUE(api().has_value());
  ASSERT_TRUE(query().has_value());
  // The one call with an input; its body must reach gh unchanged through standard input.
  ASSERT_TRUE(run_gh_command(gh(), dispatch, R"({"ref":"main"})", GhRequestKind::MayHaveActed));
  ASSERT_TRUE(command().has_value());
  std::vector<GhCall> calls = gh_.calls();
  ASSERT_EQ(calls.size(), 4U);
  EXPECT_EQ(calls[0].argv, api_path);
  EXPECT_EQ(calls[1].argv, graphql);
  EXPECT_EQ(calls[2].argv, dispatch);
  EXPECT_EQ(calls[3].argv, workflow_view);
  // Only the command with an input has a pipe for it; the others read the null device.
  EXPECT_EQ(calls[0].stdin_text, std::nullopt);
  EXPECT_EQ(calls[2].stdin_text, R"({"ref":"main"})");
  EXPECT_EQ(calls[3].stdin_text, std::nullopt);
  // The host is set for each call, so gh cannot pick another one from its own configuration.
  for (const GhCall& call : calls) EXPECT_EQ(call.gh_host, "github.com");
}

TEST_F(GhRunnerTest, FailedRunsGetTheirRunnersMessages) {
  struct Case {
    std::string name;
    GhResponse response;
    std::string api;
    std::string command;
  };
  // The same response goes to both runners, which judge it differently: the command returns bytes
  // as they are, so "name: ci" succeeds there while the REST read rejects it as no JSON.
  const std::vector<Case> cases{
      // The REST read never looks at what a failed gh printed.
      {"failed with a known text", GhResponse().out("{}").err("HTTP 401: Bad credentials").exit(1),
       kRepositoryData,
       "GitHub authentication was rejected. Sign in again with `gh auth login -h github.com`."},
      {"not JSON", GhResponse().out("name: ci\n"),
       "GitHub CLI returned an unexpected JSON response.", "name: ci\n"},
      {"two documents", GhResponse().out("{} {}"),
       "GitHub CLI returned an unexpected JSON response.", "{} {}"},
      // A document nested far past any answer is refused like malformed text, and the next
      // call is served.
      {"nested too deeply", GhResponse().out(deeply_nested_json(kHostileJsonDepth, true)),
       "GitHub CLI returned an unexpected JSON response.",
       deeply_nested_json(kHostileJsonDepth, true)},
      {"unknown flag", GhResponse().err("unknown flag: --yaml").exit(1), kRepositoryData,
       "This GitHub CLI installation does not support the workflow command used by Vellumark. "
       "Update gh and retry."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.respond(api_path, c.response);
    gh_.respond(workflow_view, c.response);
    auto json = api();
    ASSERT_FALSE(json.has_value());
    EXPECT_EQ(json.error(), c.api);
    auto bytes = command();
    // Takes the output or the error text, so a row can expect either one in the same field.
    EXPECT_EQ(bytes ? *bytes : bytes.error(), c.command);
  }
}

TEST_F(GhRunnerTest, AGhThatCannotStartSaysSo) {
  // A path with no program behind it, so starting the process fails before there is any output or
  // exit status to judge.
  std::string gone = (home_ / "no-gh").string();
  std::string message = "Could not start GitHub CLI. Check its installation.";
  EXPECT_EQ(run_gh_api_get(gone, "repos/octo/hello"), std::unexpected(message));
  EXPECT_EQ(run_gh_command(gone, workflow_view, std::nullopt, GhRequestKind::Read),
            std::unexpected(message));
}

}  // namespace
}  // namespace vellumark::testing
