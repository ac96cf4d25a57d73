// A merged pull request's mark in the history, tried as a new user would, with the stand-in gh:
// the merge commit a pull request produced carries its number once the merged pull requests
// have loaded, the hosting refresh button asks for them again, and the mark opens the pull
// request on GitHub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "github_journey_support.h"
#include "hosting/pull_requests/merged_pull_request_pages.h"
#include "remote_journey_steps.h"
#include "support/stand_in_gh.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

std::string demo_api(const std::string& path) { return "repos/octo/demo" + path; }

std::vector<std::string> graphql_call(const std::string& query) {
  return {"api", "graphql", "-f", "query=" + query};
}

// Pull request #12 of octo/demo, merged as `merge_commit` from the topic branch at `head`.
std::string merged_answer(const std::string& head, const std::string& merge_commit) {
  Json node = {{"number", 12},
               {"url", "https://github.com/octo/demo/pull/12"},
               {"title", "Add the topic"},
               {"merged", true},
               {"mergedAt", "2026-05-01T10:00:00Z"},
               {"createdAt", "2026-04-30T10:00:00Z"},
               {"headRefName", "topic"},
               {"headRefOid", head},
               {"baseRefName", "main"},
               {"headRepository", {{"nameWithOwner", "octo/demo"}}},
               {"author", {{"login", "octocat"}}},
               {"mergeCommit", {{"oid", merge_commit}}},
               {"commits", {{"nodes", Json::array({{{"commit", {{"oid", head}}}}})}}}};
  Json pulls = {{"nodes", Json::array({node})},
                {"pageInfo", {{"hasNextPage", false}, {"endCursor", nullptr}}}};
  return Json{{"data", {{"repository", {{"nameWithOwner", "octo/demo"}, {"pullRequests", pulls}}}}}}
      .dump();
}

bool asked_for_merged_updates(const testing::StandInGh& gh) {
  for (const auto& argv : gh.argvs())
    if (argv.size() == 4 && argv[1] == "graphql" &&
        argv[3].find("is:merged merged:") != std::string::npos)
      return true;
  return false;
}

TEST(MergedPullRequestJourney, AMergeCommitShowsItsPullRequestAndTheRefreshButtonAsksAgain) {
  testing::TempDir place;
  GithubClone clone{place.path()};
  git(clone.app, {"switch", "--quiet", "-c", "topic"});
  const std::string head = commit_file(clone.app, "topic.txt", "Topic work", 2);
  git(clone.app, {"switch", "--quiet", "main"});
  git(clone.app,
      {"merge", "--quiet", "--no-ff", "-m", "Merge pull request #12 from octo/topic", "topic"}, 3);
  const std::string merge_commit = git(clone.app, {"rev-parse", "HEAD"});

  testing::StandInGh gh;
  gh.respond_json({"api", demo_api("/actions/workflows?per_page=100")},
                  R"({"total_count":0,"workflows":[]})");
  gh.respond_json({"api", demo_api("/actions/runs?per_page=100")},
                  R"({"total_count":0,"workflow_runs":[]})");
  gh.respond_json({"api", demo_api("/pulls?state=open&per_page=100")}, "[]");
  gh.respond_json(graphql_call(hosting::build_merged_markers_query("octo", "demo", std::nullopt)),
                  merged_answer(head, merge_commit));
  // Every later check asks for the window since the last one: nothing new was merged.
  gh.respond_to_prefix({"api", "graphql", "-f"},
                       testing::GhResponse().out(R"({"data":{"search":{"nodes":[],"pageInfo":)"
                                                 R"({"hasNextPage":false,"endCursor":null}}}})"));
  WindowSession session{"merged-pull-request", with_gh(gh, clone)};
  without_automatic_fetch(session);
  open_repository(session, clone.app, merge_commit);

  Json marked = step(session, "const id = " + Json(merge_commit).dump() + R"JS(;
    const mark = await wait(() => row(id)?.querySelector(".commit-pull-request"), 30000, "the merged pull request's mark");
    return {
      text: mark.textContent,
      title: mark.title,
      stale: mark.classList.contains("stale"),
      subject: row(id).querySelector(".commit-subject").textContent,
      others: all(".commit-graph-rows .commit-pull-request").length,
      note: el(".merged-pr-note")?.textContent ?? null,
    };
  )JS",
                     45s);
  EXPECT_EQ(marked["text"], "#12");
  EXPECT_EQ(marked["title"], "Merged pull request #12: Add the topic");
  EXPECT_EQ(marked["stale"], false);
  EXPECT_EQ(marked["subject"], "Merge pull request #12 from octo/topic");
  EXPECT_EQ(marked["others"], 1);
  EXPECT_TRUE(marked["note"].is_null()) << marked["note"];
  screenshot(session, "merged-pull-request-mark");

  // The hosting refresh button asks for the merged pull requests again, not only the hosting data.
  ASSERT_FALSE(asked_for_merged_updates(gh));
  step(session, R"JS(
    click(await wait(() => el("button[aria-label='Refresh hosting data for octo/demo']:not([disabled])"), 20000, "the refresh button"));
    return true;
  )JS",
       30s);
  EXPECT_TRUE(wait_until([&] { return asked_for_merged_updates(gh); }, 15s));

  step(session, "const id = " + Json(merge_commit).dump() + R"JS(;
    click(await wait(() => row(id)?.querySelector(".commit-pull-request"), 10000, "the mark"));
    return true;
  )JS",
       20s);
  EXPECT_TRUE(opened_in_browser(session, "https://github.com/octo/demo/pull/12"));
}

}  // namespace
}  // namespace vellumark::e2e
