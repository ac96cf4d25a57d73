// The pull-request tab, tried as a new user would, with the stand-in gh answering each search
// by its whole GraphQL query: the viewer's own pull requests, then both organizations, a filter
// that narrows the table to one of them, sorting by number, and "Load more" continuing the
// organization that has another page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosting/inbox_cursor.h"
#include "hosting/pull_requests/inbox_answers.h"
#include "hosting/pull_requests/inbox_search_query.h"
#include "remote_journey_steps.h"
#include "support/stand_in_gh.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
using hosting::InboxQueryScope;
using hosting::InboxSearchCursor;
using testing::RoleAnswer;

const std::vector<std::string> kOrganizations = {"octo", "acme"};

std::string updated(int minute) {
  return "2026-12-15T10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
}

// The argv of one open-pull-request search, of the viewer's own (no organization) or of one.
std::vector<std::string> search_argv(const InboxSearchCursor& cursor,
                                     std::optional<std::string> organization = std::nullopt) {
  InboxQueryScope scope;
  scope.organization = std::move(organization);
  return {"api", "graphql", "-f",
          "query=" + hosting::build_pull_request_search_query(cursor, scope)};
}

Environment with_gh(const testing::StandInGh& gh) {
  const char* path = std::getenv("PATH");
  return {{"PATH", gh.bin().string() + ":" + (path ? path : "/usr/bin:/bin")}};
}

class PullRequestTableJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    // The viewer's own: one authored pull request in octo.
    gh.respond_json(
        search_argv({}),
        testing::inbox_answer(
            "mona", kOrganizations,
            {{"authored", {{testing::pull_request_node("octo/app", 1, updated(1))}, {}}},
             {"assigned", {}},
             {"review", {}},
             {"involved", {}}})
            .dump());
    // octo: 26 pull requests on its first page and one more behind the cursor "C1".
    std::vector<nlohmann::json> first;
    for (int number = 2; number <= 27; ++number) {
      first.push_back(testing::pull_request_node("octo/app", number, updated(number)));
    }
    gh.respond_json(search_argv({}, "octo"),
                    testing::inbox_answer("mona", kOrganizations, {{"all", {first, "C1"}}}).dump());
    InboxSearchCursor after_first;
    after_first.all.after = "C1";
    gh.respond_json(search_argv(after_first, "octo"),
                    testing::inbox_answer(
                        "mona", kOrganizations,
                        {{"all", {{testing::pull_request_node("octo/app", 40, updated(0))}, {}}}})
                        .dump());
    // acme: one page of one.
    gh.respond_json(search_argv({}, "acme"),
                    testing::inbox_answer(
                        "mona", kOrganizations,
                        {{"all", {{testing::pull_request_node("acme/tools", 5, updated(30))}, {}}}})
                        .dump());
  }

  // Searches of one organization, and how many of them continued from a cursor.
  std::pair<int, int> searches_of(const std::string& organization) {
    std::pair<int, int> count{0, 0};
    for (const auto& argv : gh.argvs()) {
      if (argv.size() != 4 || argv[1] != "graphql") continue;
      if (argv[3].find("org:" + organization + " sort:") == std::string::npos) continue;
      ++count.first;
      if (argv[3].find("after: null") == std::string::npos) ++count.second;
    }
    return count;
  }

  testing::StandInGh gh;
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                        with_gh(gh)};
};

TEST_F(PullRequestTableJourney, TheTabOverTwoOrganizationsFiltersSortsAndLoadsMore) {
  without_automatic_fetch(session);
  Json yours = step(session, R"JS(
    click(await wait(() => byText("[role='dialog'] button", "Pull requests"), 30000, "the Pull requests choice"));
    await wait(() => all(".pr-row").length === 1, 20000, "the viewer's pull request");
    return {
      title: el(".pr-header h2").textContent,
      tab: el("[data-pull-request-tab] .repository-tab-label")?.textContent ?? null,
      row: el(".pr-row").dataset.pullRequest,
      quick: all(".pr-quick button").map((button) => button.textContent),
    };
  )JS",
                    60s);
  EXPECT_EQ(yours["title"], "Pull requests");
  EXPECT_EQ(yours["tab"], "Pull requests");
  EXPECT_EQ(yours["row"], "octo/app#1");
  EXPECT_EQ(
      yours["quick"],
      Json::parse(
          R"(["Assigned to you 0","Review requested 0","Created by you 1","Involved in 0"])"));
  screenshot(session, "pull-requests-yours");

  // Both organizations, each searched with its own cursor; the first page shows 25 rows.
  Json organizations = step(session, R"JS(
    await press(".pr-controls button", "All organization PRs");
    await wait(() => el(".pr-pages span")?.textContent === "Showing 1–25 of 27", 20000, "both organizations");
    return {
      rows: all(".pr-row").length,
      first: el(".pr-row").dataset.pullRequest,
      more: !!byText(".pr-table-area button", "Load more"),
      cells: [...el(".pr-row").querySelectorAll("td")].map((cell) => cell.textContent),
    };
  )JS",
                            60s);
  EXPECT_EQ(organizations["rows"], 25);
  EXPECT_EQ(organizations["first"], "acme/tools#5");
  EXPECT_TRUE(organizations["more"].get<bool>());
  EXPECT_EQ(organizations["cells"][4], "Checks: Passing");
  EXPECT_EQ(organizations["cells"][5], "Merge: Clear");
  EXPECT_EQ(organizations["cells"][8], "+10 / \u22123");
  EXPECT_EQ(searches_of("octo"), std::make_pair(1, 0));
  EXPECT_EQ(searches_of("acme"), std::make_pair(1, 0));
  screenshot(session, "pull-requests-organizations");

  // A filter term for one organization narrows the table to it; a bad term is refused in place.
  Json filtered = step(session, R"JS(
    const input = el("input[aria-label='Filter pull requests']");
    input.focus();
    type(input, "state:wip");
    key(input, "Enter");
    const refused = (await wait(() => el(".pr-filter .filter-message"), 5000, "the refusal")).textContent;
    type(input, "org:acme");
    key(input, "Enter");
    // The rows narrow at once; the table holds only acme's once acme alone has been asked.
    await wait(() => all(".pr-row").length === 1 && !el(".pr-table-area .spinner") &&
                     el(".pr-summary")?.textContent === "1 of 1 match the current filter", 20000, "acme only");
    const shown = { refused, row: el(".pr-row").dataset.pullRequest, summary: el(".pr-summary")?.textContent ?? null,
                    chips: all(".pr-filter .filter-chip").map((chip) => chip.dataset.term) };
    click(el("button[aria-label='Remove filter org:acme']"));
    await wait(() => el(".pr-pages span")?.textContent === "Showing 1–25 of 27", 20000, "both again");
    return shown;
  )JS",
                       60s);
  EXPECT_EQ(filtered["refused"], "State filters must be open, closed, merged, or draft.");
  EXPECT_EQ(filtered["row"], "acme/tools#5");
  EXPECT_EQ(filtered["summary"], "1 of 1 match the current filter");
  EXPECT_EQ(filtered["chips"], Json::parse(R"(["org:acme"])"));
  // Across the whole window every heading shows its word with the sort arrow beside it, each
  // state reads on one line and a row takes two lines of text.
  Json laid_out = step(session, R"JS(
    const cut = all(".pr-sort").filter((node) => node.scrollWidth > node.clientWidth + 1 ||
      node.querySelector(".pr-sort-label").scrollWidth > node.querySelector(".pr-sort-label").clientWidth + 1);
    const wrapped = all(".pr-state-text").filter((node) => node.getBoundingClientRect().height > 20);
    const heights = all(".pr-row").map((row) => Math.round(row.getBoundingClientRect().height));
    return { cut: cut.map((node) => node.textContent), wrapped: wrapped.length, tallest: Math.max(...heights) };
  )JS",
                       10s);
  EXPECT_EQ(laid_out["cut"], Json::array()) << laid_out.dump();
  EXPECT_EQ(laid_out["wrapped"], 0) << laid_out.dump();
  EXPECT_LE(laid_out["tallest"].get<int>(), 40) << laid_out.dump();
  screenshot(session, "pull-requests-filtered");

  // The number column sorts ascending, then "Load more" continues octo alone from its cursor.
  Json sorted = step(session, R"JS(
    click(byText(".pr-sort", "#"));
    await wait(() => el(".pr-row")?.dataset.pullRequest === "octo/app#2", 5000, "ascending numbers");
    const before = all(".pr-row").slice(0, 3).map((row) => row.dataset.pullRequest);
    click(byText(".pr-table-area button", "Load more"));
    await wait(() => el(".pr-pages span")?.textContent === "Showing 1–25 of 28", 20000, "the next page");
    click(byText(".pr-pages button", "2"));
    await wait(() => el(".pr-pages span")?.textContent === "Showing 26–28 of 28", 5000, "page 2");
    return { before, last: all(".pr-row").map((row) => row.dataset.pullRequest),
             more: !!byText(".pr-table-area button", "Load more") };
  )JS",
                     60s);
  EXPECT_EQ(sorted["before"], Json::parse(R"(["octo/app#2","octo/app#3","octo/app#4"])"));
  EXPECT_EQ(sorted["last"], Json::parse(R"(["octo/app#26","octo/app#27","octo/app#40"])"));
  EXPECT_FALSE(sorted["more"].get<bool>());
  // octo continued once from its cursor; acme, done after its first page, never did.
  EXPECT_EQ(searches_of("octo").second, 1);
  EXPECT_EQ(searches_of("acme").second, 0);
  screenshot(session, "pull-requests-load-more");

  // A row opens its details panel beside the table, in the tab; the row's menu offers the rest.
  Json opened = step(session, R"JS(
    click(el(".pr-row[data-pull-request='octo/app#40'] .pr-number"));
    const panel = await wait(() => el(".pull-request-host > .pull-request-panel"), 10000, "the details panel");
    el(".pr-row[data-pull-request='octo/app#27']").dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 300, clientY: 300 }));
    const menu = (await wait(() => all(".hosting-menu button").length > 0 && all(".hosting-menu button"), 5000, "the row menu")).map((item) => item.textContent);
    key(document.activeElement ?? document.body, "Escape");
    await sleep(100);
    return { title: panel.querySelector("h2").textContent, menu,
             titleWidth: Math.round(el(".pr-table th:nth-child(2)").getBoundingClientRect().width) };
  )JS",
                     30s);
  EXPECT_EQ(opened["title"], "Pull request #40");
  EXPECT_EQ(opened["menu"],
            Json::parse(R"(["View pull request details","Open on GitHub","Copy GitHub link"])"));
  EXPECT_GE(opened["titleWidth"].get<int>(), 240);
  screenshot(session, "pull-requests-details");
}

}  // namespace
}  // namespace vellumark::e2e
