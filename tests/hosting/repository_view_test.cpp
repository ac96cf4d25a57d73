#include "hosting/repository_view.h"

#include <gtest/gtest.h>

#include "hosting/repository_view_records.h"
#include "hosting_test_support.h"

namespace vellumark::testing {
namespace {

using Json = nlohmann::json;
using hosting::query_hosting_repository_work;

const std::vector<std::string> kWorkflows{"api", "repos/octo/hello/actions/workflows?per_page=100"};
const std::vector<std::string> kRuns{"api", "repos/octo/hello/actions/runs?per_page=100"};
const std::vector<std::string> kPulls{"api", "repos/octo/hello/pulls?state=open&per_page=100"};

Json workflow(std::uint64_t id, const std::string& name) {
  return {{"id", id},
          {"name", name},
          {"path", ".github/workflows/" + name + ".yml"},
          {"state", "active"},
          {"html_url", "https://github.com/octo/hello/actions/workflows/" + name + ".yml"}};
}

// The workflow id is the link that decides where a run ends up, so tests vary it to place a run
// under a workflow or under none.
Json run(std::uint64_t id, std::uint64_t workflow_id) {
  return {{"id", id},
          {"run_attempt", 1},
          {"workflow_id", workflow_id},
          {"event", "push"},
          {"status", "completed"},
          {"conclusion", "success"},
          {"head_branch", "main"},
          {"created_at", "2024-01-02T03:04:05Z"},
          {"run_started_at", "2024-01-02T03:04:06Z"},
          {"updated_at", "2024-01-02T03:05:00Z"},
          {"html_url", "https://github.com/octo/hello/actions/runs/" + std::to_string(id)}};
}

Json pull_request(std::uint64_t number) {
  return {{"number", number},
          {"title", "Change " + std::to_string(number)},
          {"state", "open"},
          {"draft", false},
          {"user", {{"login", "mona"}}},
          {"head", {{"ref", "topic"}, {"sha", std::string(40, 'a')}}},
          {"base", {{"ref", "main"}}},
          {"created_at", "2024-01-02T03:04:05Z"},
          {"html_url", "https://github.com/octo/hello/pull/" + std::to_string(number)}};
}

class RepositoryViewTest : public WithStandInGh {
 protected:
  // Replaces the answers to all three requests at once, so a test can call it again for each case
  // without an earlier answer remaining.
  void answer(const Json& workflows, const Json& runs, const Json& pulls) {
    gh_.clear_responses();
    gh_.respond_json(kWorkflows, workflows.dump());
    gh_.respond_json(kRuns, runs.dump());
    gh_.respond_json(kPulls, pulls.dump());
  }
};

TEST_F(RepositoryViewTest, RunsGoToTheirWorkflowsInListingOrder) {
  // Run 3 and run 1 belong to workflow 10, run 2 to the unlisted workflow 99, and workflow 20 gets
  // none.
  answer({{"total_count", 2}, {"workflows", {workflow(10, "ci"), workflow(20, "release")}}},
         {{"workflow_runs", {run(3, 10), run(2, 99), run(1, 10)}}}, Json::array({pull_request(7)}));
  auto view = query_hosting_repository_work("octo/hello");
  ASSERT_TRUE(view.has_value()) << view.error();
  // Parsing into ordered_json keeps the members in the order they were written, which the exact
  // text comparison further down depends on; plain json would sort them by key.
  nlohmann::ordered_json written = nlohmann::ordered_json::parse(*records::encode(*view));
  EXPECT_EQ(written["provider"], "github");
  EXPECT_EQ(written["repository"], "octo/hello");
  ASSERT_EQ(written["workflows"].size(), 2U);
  EXPECT_EQ(written["workflows"][0]["url"],
            "https://github.com/octo/hello/actions/workflows/ci.yml");
  // The run of workflow 99, which is not listed, is dropped.
  EXPECT_EQ(written["workflows"][0]["runs"][0]["id"], 3);
  // Run 1 follows run 3 because the listing gave them in that order. Sorting by id would swap
  // them, and keeping run 2 would push run 1 to index 2.
  EXPECT_EQ(written["workflows"][0]["runs"][1]["id"], 1);
  // A workflow without runs stays in the view.
  EXPECT_TRUE(written["workflows"][1]["runs"].empty());
  EXPECT_EQ(written["workflows"][0]["runs"][0].dump(),
            R"({"id":3,"runAttempt":1,"workflowId":10,"event":"push","status":"completed",)"
            R"("conclusion":"success","branch":"main","createdAt":"2024-01-02T03:04:05Z",)"
            R"("startedAt":"2024-01-02T03:04:06Z","updatedAt":"2024-01-02T03:05:00Z",)"
            R"("url":"https://github.com/octo/hello/actions/runs/3"})");
  EXPECT_EQ(written["pullRequests"][0]["number"], 7);
  // Comparing the whole log proves the order of the requests and also that no further request was
  // made.
  EXPECT_EQ(gh_.argvs(), (std::vector<std::vector<std::string>>{kWorkflows, kRuns, kPulls}));
  EXPECT_EQ(gh_evidence("gh_api_json"),
            "supported: GitHub workflow, run, and pull request response fields passed validation.");
}

TEST_F(RepositoryViewTest, ARepositoryWithoutWorkflowsStillListsItsPullRequests) {
  // With no workflow listed, run 1 has nowhere to go and is dropped without an error. The answer
  // also lacks total_count, so the view must not depend on it.
  answer({{"workflows", Json::array()}}, {{"workflow_runs", {run(1, 10)}}},
         Json::array({pull_request(7), pull_request(8)}));
  auto view = query_hosting_repository_work("octo/hello");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_TRUE(view->workflows.empty());
  EXPECT_EQ(view->pullRequests.size(), 2U);
}

TEST_F(RepositoryViewTest, OneBadElementFailsTheWholeView) {
  const std::string unsupported = "unsupported: GitHub returned an unexpected response shape.";
  const std::string unverified =
      "unverified: GitHub API request could not be verified; check sign-in, access, network, or "
      "rate limits.";
  Json workflows{{"workflows", {workflow(10, "ci")}}};
  Json runs{{"workflow_runs", {run(1, 10)}}};
  Json pulls = Json::array({pull_request(7)});
  // The value is taken by copy, so each case damages its own document and the good ones stay
  // usable for the next case. The pointer "/workflows/0/id" reaches the id of the first workflow.
  auto changed = [](Json value, const std::string& pointer, const Json& to) {
    value[Json::json_pointer(pointer)] = to;
    return value;
  };
  auto without = [](Json value, const std::string& parent, const std::string& key) {
    value[Json::json_pointer(parent)].erase(key);
    return value;
  };
  struct Case {
    std::string name;
    Json workflows, runs, pulls;
    std::string failure;
    std::string evidence;
  };
  // Each case spoils one answer and leaves the other two good, so the message must come from that
  // one. A member of the wrong type is reported as missing, just like an absent one: -1 and "10"
  // both fail as an id. The last case sends the JSON string "x", which parses but is not an
  // object.
  const std::vector<Case> cases{
      {"a negative workflow id", changed(workflows, "/workflows/0/id", -1), runs, pulls,
       "GitHub workflow was missing id.", unsupported},
      {"a workflow id as text", changed(workflows, "/workflows/0/id", "10"), runs, pulls,
       "GitHub workflow was missing id.", unsupported},
      {"no workflow address", without(workflows, "/workflows/0", "html_url"), runs, pulls,
       "GitHub workflow was missing html_url.", unsupported},
      {"no workflows member", Json::object(), runs, pulls,
       "GitHub workflow response was missing workflows.", unsupported},
      {"no runs member", workflows, Json{{"workflow_runs", Json::object()}}, pulls,
       "GitHub workflow response was missing workflow_runs.", unsupported},
      {"a run without its workflow", workflows, without(runs, "/workflow_runs/0", "workflow_id"),
       pulls, "GitHub workflow run was missing workflow_id.", unsupported},
      {"an error object for pulls", workflows, runs, Json{{"message", "Not Found"}},
       "GitHub pull request response was not an array.", unsupported},
      {"a deleted author", workflows, runs, changed(pulls, "/0/user", nullptr),
       "GitHub pull request was missing its author.", unsupported},
      {"not JSON", Json("x"), runs, pulls, "GitHub workflow response was missing workflows.",
       unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.workflows, c.runs, c.pulls);
    EXPECT_EQ(query_hosting_repository_work("octo/hello"), std::unexpected(c.failure));
    // The evidence must change along with the result; a shape fault is unsupported even though gh
    // itself succeeded.
    EXPECT_EQ(gh_evidence("gh_api_json"), c.evidence);
  }
  // Optional run members of another type read as null rather than failing.
  answer(workflows, changed(runs, "/workflow_runs/0/conclusion", 3), pulls);
  auto view = query_hosting_repository_work("octo/hello");
  ASSERT_TRUE(view.has_value()) << view.error();
  EXPECT_EQ(view->workflows[0].runs[0].conclusion, std::nullopt);
  // A failed request is the runner's message, classified unverified.
  gh_.clear_responses();
  // Only the first request gets an answer here, since its failure is what must decide the result.
  gh_.respond(kWorkflows, GhResponse().exit(1));
  EXPECT_EQ(query_hosting_repository_work("octo/hello"),
            std::unexpected(std::string("GitHub could not return this repository data. Check gh "
                                        "sign-in, repository access, network, or rate limits.")));
  EXPECT_EQ(gh_evidence("gh_api_json"), unverified);
}

TEST_F(RepositoryViewTest, ATimedOutRunsRequestLeavesThePullRequestsUnasked) {
  // The deadline is set far below the delay of the runs answer, so that request runs out of time
  // while the workflows answer, which has no delay, gets through.
  hosting::override_gh_deadlines(hosting::GhDuration(1'000));
  gh_.respond_json(kWorkflows, R"({"workflows":[]})");
  // If "{}" arrived in time it would fail for its missing workflow_runs instead, so the expected
  // message shows that the deadline ended the request.
  gh_.respond(kRuns, GhResponse().out("{}").delay(30'000));
  // This answer is ready to be used, so its absence from the call log means the query stopped
  // after the timeout.
  gh_.respond_json(kPulls, "[]");
  EXPECT_EQ(query_hosting_repository_work("octo/hello"),
            std::unexpected(std::string("GitHub repository request timed out.")));
  EXPECT_EQ(gh_.argvs(), (std::vector<std::vector<std::string>>{kWorkflows, kRuns}));
  EXPECT_EQ(gh_evidence("gh_api_json"),
            "unverified: GitHub API request could not be verified; check sign-in, access, "
            "network, or rate limits.");
}

}  // namespace
}  // namespace vellumark::testing
