// GitHub Actions in the window, tried as a new user would, with the stand-in gh on the tool
// search path and a github.com origin whose pushes git rewrites to a local bare (pushInsteadOf:
// a plain insteadOf would show the window the rewritten file:// address, as git itself does):
// the sidebar shows the repository's pull requests and workflows with their latest runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "journey_steps.h"
#include "remote_journey_steps.h"
#include "support/stand_in_gh.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kRepository = "octo/demo";
constexpr const char* kGithubUrl = "git@github.com:octo/demo.git";

std::string api(const std::string& path) { return "repos/octo/demo" + path; }

std::string run_json(int id, const std::string& branch, const std::string& status,
                     const std::string& conclusion, const std::string& created,
                     const std::string& event = "push", int attempt = 1) {
  Json run = {{"id", id},
              {"run_attempt", attempt},
              {"workflow_id", 101},
              {"event", event},
              {"status", status},
              {"conclusion", conclusion.empty() ? Json() : Json(conclusion)},
              {"head_branch", branch},
              {"created_at", created},
              {"run_started_at", created},
              {"updated_at", created},
              {"html_url", "https://github.com/octo/demo/actions/runs/" + std::to_string(id)},
              {"path", ".github/workflows/ci.yml"},
              {"head_sha", std::string(40, 'a')}};
  return run.dump();
}

// A bare origin that git reaches for the github.com address, and the clone the window opens.
struct GithubClone {
  explicit GithubClone(const fs::path& place) : origin(place / "origin.git"), app(place / "app") {
    git(place, {"init", "--quiet", "--bare", "--initial-branch=main", origin.string()});
    init_fixture_repository(app);
    head = commit_file(app, "README.md", "First commit", 1);
    git(app, {"remote", "add", "origin", kGithubUrl});
    git(app, {"config", "url.file://" + origin.string() + ".pushInsteadOf", kGithubUrl});
    git(app, {"push", "--quiet", "-u", "origin", "main"});
  }
  fs::path origin;
  fs::path app;
  std::string head;
};

Environment with_gh(const testing::StandInGh& gh) {
  const char* path = std::getenv("PATH");
  return {{"PATH", gh.bin().string() + ":" + (path ? path : "/usr/bin:/bin")}};
}

class HostingJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    answer_repository({run_json(7001, "main", "completed", "success", "2026-05-01T10:00:00Z"),
                       run_json(7002, "feature", "completed", "failure", "2026-05-01T11:00:00Z")});
  }

  // Everything the stand-in answers, with this run listing; answers added later are tried
  // after these.
  void answer_repository(const std::vector<std::string>& runs) {
    gh.clear_responses();
    std::string listing;
    for (const std::string& run : runs) listing += (listing.empty() ? "" : ",") + run;
    gh.respond_json({"api", api("/actions/workflows?per_page=100")},
                    R"({"total_count":1,"workflows":[{"id":101,"name":"CI","path":)"
                    R"(".github/workflows/ci.yml","state":"active","html_url":)"
                    R"("https://github.com/octo/demo/actions/workflows/ci.yml"}]})");
    gh.respond_json({"api", api("/actions/runs?per_page=100")},
                    R"({"total_count":)" + std::to_string(runs.size()) + R"(,"workflow_runs":[)" +
                        listing + "]}");
    gh.respond_json({"api", api("/pulls?state=open&per_page=100")},
                    R"([{"number":7,"title":"Add the demo","state":"open","draft":true,)"
                    R"("user":{"login":"octocat"},"head":{"ref":"feature","sha":")" +
                        std::string(40, 'b') +
                        R"("},"base":{"ref":"main"},"created_at":"2026-05-01T09:00:00Z",)"
                        R"("html_url":"https://github.com/octo/demo/pull/7"}])");
  }

  void open() { open_repository(session, clone.app, clone.head); }

  testing::TempDir place;
  GithubClone clone{place.path()};
  testing::StandInGh gh;
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                        with_gh(gh)};
};

TEST_F(HostingJourney, TheSidebarShowsTheRepositorysPullRequestsAndWorkflowRuns) {
  without_automatic_fetch(session);
  open();
  Json sections = step(session, R"JS(
    const workflow = await wait(() => el("[data-section-id='actions'] [data-workflow-id='101']"), 30000, "the CI workflow");
    const pull = await wait(() => el("[data-section-id='pull-requests'] [data-pull-request='7']"), 10000, "pull request #7");
    click(workflow.querySelector("button[aria-label='Expand CI']"));
    await wait(() => all("[data-section-id='actions'] .hosting-run").length === 2, 5000, "the runs of CI");
    return {
      titles: all(".sidebar-section-header .sidebar-section-toggle").map((node) => node.textContent.trim()),
      pull: [pull.querySelector(".reference-name").textContent, pull.title],
      runs: all("[data-section-id='actions'] .hosting-run").map((row) => row.querySelector(".hosting-run-branch").textContent),
      refresh: !!el("button[aria-label='Refresh hosting data for octo/demo']"),
    };
  )JS",
                       60s);
  EXPECT_EQ(sections["pull"][0], "#7 Add the demo");
  EXPECT_EQ(sections["runs"], Json::parse(R"(["feature","main"])"));
  EXPECT_TRUE(sections["refresh"].get<bool>());
  screenshot(session, "hosting-sections");

  // A push from the title bar loads the repository's hosting data again at once.
  auto listings = [&] {
    int count = 0;
    for (const auto& argv : gh.argvs())
      count += argv == std::vector<std::string>{"api", api("/actions/workflows?per_page=100")};
    return count;
  };
  const int before = listings();
  commit_file(clone.app, "notes.txt", "Second commit", 2);
  step(session, R"JS(
    click(await wait(() => titleButton("Push current branch"), 10000, "the push button"));
    await answer("the push question");
    await toastAfter("the push");
    return true;
  )JS",
       60s);
  EXPECT_TRUE(wait_until([&] { return listings() > before; }, 15s));
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/main"}),
            git(clone.app, {"rev-parse", "HEAD"}));
}

}  // namespace
}  // namespace vellumark::e2e
