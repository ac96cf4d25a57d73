#include "commands/hosting/hosting_provider_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture object for each test, so the handler list and the recorded gh
// calls start afresh and one test's calls cannot count in another.
class HostingProviderCommands : public WithStandInGh {
 protected:
  // The reply with its members in the written order.
  std::expected<nlohmann::ordered_json, std::string> call(std::string_view name,
                                                          const json& arguments) {
    // A plain json object would sort its members by key when parsed, and a change in the handler's
    // member order would go unseen; ordered_json keeps them as written. An error is passed on
    // unchanged, and a successful reply that is not JSON makes parse throw, which fails the test.
    auto outcome = call_handler(handlers_, name, arguments.dump());
    if (!outcome) return std::unexpected(outcome.error());
    return nlohmann::ordered_json::parse(*outcome);
  }
  std::vector<CommandHandler> handlers_ = hosting_provider_commands();
};

// One refused call: the name labels a failure through SCOPED_TRACE, and the arguments are the
// whole object sent to the command.
struct FrameCase {
  std::string name;
  json arguments;
  // The whole reply, or its beginning when it ends in "…".
  std::string reply;
};

// Expects a refusal. The ASSERT returns from this helper alone, so after an unexpected success the
// caller's loop still goes on to its next case.
void expect_reply(const std::expected<nlohmann::ordered_json, std::string>& outcome,
                  const std::string& reply) {
  ASSERT_FALSE(outcome.has_value()) << outcome->dump();
  // The ellipsis character takes three bytes in UTF-8, so cutting three bytes leaves the required
  // beginning: "runId…" is 8 bytes and leaves the 5 of "runId". It serves errors whose tail the
  // case does not pin down.
  if (reply.ends_with("…")) {
    EXPECT_TRUE(outcome.error().starts_with(reply.substr(0, reply.size() - 3))) << outcome.error();
  } else {
    EXPECT_EQ(outcome.error(), reply);
  }
}

TEST_F(HostingProviderCommands, RefusedJobLogCallsNeverReachGh) {
  const std::string gitlab = "GitLab API access is not available yet.";
  const std::string unsupported = "Unsupported hosting provider.";
  const std::string mapping = "Unsupported GitHub repository mapping.";
  const std::string ids = "Unsupported workflow run or job ID.";
  // Parameters are json rather than typed values so that a case can pass what the command must
  // refuse, such as -1 or 2.5 for an id.
  auto args = [](json provider, json repository, json run, json job) {
    return json{{"provider", provider}, {"repository", repository}, {"runId", run}, {"jobId", job}};
  };
  // Many cases hold two faults to pin the order of the checks. The gitlab call with "a/b/c" gets
  // the provider's message, and the gitlab call with run id -1 gets the argument error, so
  // argument reading comes before the provider and the provider before the repository.
  const std::vector<FrameCase> cases{
      // The provider is resolved before the repository is looked at.
      {"gitlab with a bad repository", args("gitlab", "a/b/c", 1, 2), gitlab},
      {"capital letters", args("GitHub", "octo/hello", 1, 2), unsupported},
      {"a blank around it", args(" github", "octo/hello", 1, 2), unsupported},
      {"empty provider", args("", "octo/hello", 1, 2), unsupported},
      {"a dot-dot part", args("github", "octo/..", 1, 2), mapping},
      {"three parts", args("github", "octo/hello/world", 1, 2), mapping},
      {"a trailing slash", args("github", "octo/hello/", 1, 2), mapping},
      {"a blank", args("github", "octo/hel lo", 1, 2), mapping},
      {"run id 0", args("github", "octo/hello", 0, 2), ids},
      {"job id 0", args("github", "octo/hello", 1, 0), ids},
      // The shell refuses a negative, fractional or missing id before the command runs.
      {"a negative run id", args("gitlab", "octo/hello", -1, 2),
       "invalid args `runId` for command `query_hosting_job_log`: …"},
      {"a fractional job id", args("github", "octo/hello", 1, 2.5),
       "invalid args `jobId` for command `query_hosting_job_log`: …"},
      {"no job id", json{{"provider", "github"}, {"repository", "octo/hello"}, {"runId", 1}},
       "invalid args `jobId` for command `query_hosting_job_log`: command query_hosting_job_log "
       "missing required key jobId"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_reply(call("query_hosting_job_log", c.arguments), c.reply);
  }
  // Nothing in the loop clears the recorded calls, so one check after it covers all the cases.
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);
}

TEST_F(HostingProviderCommands, RefusedRepositoryViewCallsNeverReachGh) {
  auto args = [](json provider, json repository) {
    return json{{"provider", provider}, {"repository", repository}};
  };
  // The same order holds here: gitlab with ".." is answered for its provider. "/hello" has its one
  // slash but an empty owner, and the number 7 fails as an argument before any mapping check.
  const std::vector<FrameCase> cases{
      {"gitlab with a bad repository", args("gitlab", ".."),
       "GitLab API access is not available yet."},
      {"GitHub", args("GitHub", "octo/hello"), "Unsupported hosting provider."},
      {"dot-dot", args("github", ".."), "Unsupported GitHub repository mapping."},
      {"three parts", args("github", "a/b/c"), "Unsupported GitHub repository mapping."},
      {"an empty part", args("github", "/hello"), "Unsupported GitHub repository mapping."},
      {"no provider", json{{"repository", "octo/hello"}},
       "invalid args `provider` for command `query_hosting_repository`: command "
       "query_hosting_repository missing required key provider"},
      {"a numeric repository", args("github", 7),
       "invalid args `repository` for command `query_hosting_repository`: …"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_reply(call("query_hosting_repository", c.arguments), c.reply);
  }
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);
}

// Empty listings are enough to show which three requests are made and what the reply looks like
// without data. The runs listing is fetched although the reply has no member of its own for it.
TEST_F(HostingProviderCommands, TheRepositoryViewReadsThreeListings) {
  gh_.respond_json({"api", "repos/octo/hello/actions/workflows?per_page=100"},
                   R"({"workflows":[]})");
  gh_.respond_json({"api", "repos/octo/hello/actions/runs?per_page=100"},
                   R"({"workflow_runs":[]})");
  gh_.respond_json({"api", "repos/octo/hello/pulls?state=open&per_page=100"}, "[]");
  auto reply =
      call("query_hosting_repository", {{"provider", "github"}, {"repository", "octo/hello"}});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->dump(),
            R"({"provider":"github","repository":"octo/hello","workflows":[],"pullRequests":[]})");
  // Exactly three: an empty listing must not lead to a request for a further page or for a single
  // workflow.
  EXPECT_EQ(gh_.calls().size(), 3U);
}

TEST_F(HostingProviderCommands, AJobLogComesFromGhRunView) {
  // The argument list is matched as a whole, with both ids written as decimal text. The dot in
  // "hello.js" shows that a dot inside a repository name is accepted, unlike a part that is just
  // "..".
  gh_.respond({"run", "view", "12", "--job", "34", "--log", "--repo", "octo/hello.js"},
              GhResponse().out("step 1\nstep 2\n"));
  auto reply =
      call("query_hosting_job_log",
           {{"provider", "github"}, {"repository", "octo/hello.js"}, {"runId", 12}, {"jobId", 34}});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  // The line breaks of the log survive, the last one included, and a log this short is not marked
  // as truncated.
  EXPECT_EQ(reply->dump(), R"({"text":"step 1\nstep 2\n","truncated":false})");
  std::vector<GhCall> calls = gh_.calls();
  // Must be an ASSERT, because the next line indexes the first call and would read past the end of
  // an empty list.
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].stdin_text, std::nullopt);
  // A successful call leaves evidence under this key, in contrast to the refused calls, which must
  // leave none.
  EXPECT_EQ(gh_evidence("gh_workflow_job_log"),
            "supported: GitHub returned a bounded plain-text job log.");
}

TEST_F(HostingProviderCommands, RefusedRunDetailsCallsNeverReachGh) {
  // Asks for the workflow source throughout, so a refusal has to come before that extra work as
  // well.
  auto args = [](json provider, json repository, json run) {
    return json{{"provider", provider},
                {"repository", repository},
                {"runId", run},
                {"includeWorkflowSource", true}};
  };
  // Run id 0 is paired with a bad provider and with a bad repository to show that the id is judged
  // last; with both of those valid it gets its own message. -3 never gets that far, as it fails
  // while the arguments are read.
  const std::vector<FrameCase> cases{
      {"gitlab with a bad repository", args("gitlab", "a/b/c", 0),
       "GitLab API access is not available yet."},
      {"GitHub", args("GitHub", "octo/hello", 1), "Unsupported hosting provider."},
      {"dot-dot", args("github", "..", 1), "Unsupported GitHub repository mapping."},
      {"three parts", args("github", "octo/hello/x", 0), "Unsupported GitHub repository mapping."},
      {"run id 0", args("github", "octo/hello", 0), "Unsupported workflow run ID."},
      {"a negative run id", args("github", "octo/hello", -3),
       "invalid args `runId` for command `query_hosting_run_details`: …"},
      {"no source flag", json{{"provider", "github"}, {"repository", "octo/hello"}, {"runId", 1}},
       "invalid args `includeWorkflowSource` for command `query_hosting_run_details`: command "
       "query_hosting_run_details missing required key includeWorkflowSource"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_reply(call("query_hosting_run_details", c.arguments), c.reply);
  }
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);
}

TEST_F(HostingProviderCommands, RunDetailsReplyTheRunWithItsJobsAndSteps) {
  // The answer omits the attempt, conclusion and start time on purpose; the reply must still carry
  // those members, as null.
  gh_.respond_json({"api", "repos/octo/hello/actions/runs/9"},
                   R"({"id":9,"workflow_id":3,"event":"push","status":"in_progress",)"
                   R"("head_branch":"main","created_at":"c","updated_at":"u",)"
                   R"("html_url":"https://github.com/octo/hello/actions/runs/9"})");
  // total_count is 1 and the page holds one job, so the list is complete after page 1 and the
  // reply says jobsComplete true.
  gh_.respond_json(
      {"api", "repos/octo/hello/actions/runs/9/jobs?filter=latest&per_page=100&page=1"},
      R"({"total_count":1,"jobs":[{"id":4,"run_id":9,"name":"build","status":"queued",)"
      R"("steps":[{"name":"Checkout","number":1,"status":"queued"}]}]})");
  auto reply = call("query_hosting_run_details", {{"provider", "github"},
                                                  {"repository", "octo/hello"},
                                                  {"runId", 9},
                                                  {"includeWorkflowSource", false}});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  // GitHub's names are mapped on the way: head_branch becomes branch and html_url becomes url. The
  // job's run_id is left out. With includeWorkflowSource false, workflowSource is null and
  // reusableWorkflowSources is an empty object, not missing.
  EXPECT_EQ(reply->dump(),
            R"({"run":{"id":9,"runAttempt":null,"workflowId":3,"event":"push",)"
            R"("status":"in_progress","conclusion":null,"branch":"main","createdAt":"c",)"
            R"("startedAt":null,"updatedAt":"u",)"
            R"("url":"https://github.com/octo/hello/actions/runs/9"},)"
            R"("jobs":[{"id":4,"name":"build","status":"queued","conclusion":null,)"
            R"("startedAt":null,"completedAt":null,"url":null,"steps":[{"name":"Checkout",)"
            R"("number":1,"status":"queued","conclusion":null,"startedAt":null,)"
            R"("completedAt":null}]}],"jobsComplete":true,"workflowSource":null,)"
            R"("reusableWorkflowSources":{}})");
  // One run of gh for the run and one for its jobs: no second page and no fetch of the workflow
  // source.
  EXPECT_EQ(gh_.argvs().size(), 2U);
}

}  // namespace
}  // namespace vellumark::testing
