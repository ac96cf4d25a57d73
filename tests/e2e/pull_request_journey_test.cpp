// Pull requests in the real window, tried as a new user would, with the stand-in gh on the tool
// search path and a github.com origin served from a local bare: a pull request opened from the
// repository's table shows its details, changed files and the diff at a comment's line, offers a
// worktree at its head and then opens the existing one; a branch GitHub lacks is pushed first and
// its pull request created; a creation that times out after it may have been accepted locks the
// form and points at GitHub's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_pointer.h"
#include "github_journey_support.h"
#include "hosting/pr_details/pull_request_details.h"
#include "hosting/pull_requests/inbox_answers.h"
#include "journey_steps.h"
#include "remote_journey_steps.h"
#include "support/stand_in_gh.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

// The request body travels on standard input, so the two creations in the second test have the
// same argv. That lets one constant serve both to script the answers and, in posts(), to pick the
// creations out of the call log.
const std::vector<std::string> kPost = {
    "api", "--include", "-X", "POST", "repos/octo/demo/pulls", "--input", "-"};

// Pull request #7 of octo/demo at `head`: its details with one unresolved thread on line 2 of
// src/parser.cpp, and its two changed files.
Json details_answer(const std::string& head) {
  Json thread = {{"id", "T1"},
                 {"path", "src/parser.cpp"},
                 {"line", 2},
                 {"diffSide", "RIGHT"},
                 {"isResolved", false},
                 {"isOutdated", false},
                 {"comments",
                  {{"nodes",
                    {{{"bodyText", "<i>Why</i> this line?"},
                      {"url", "https://github.com/octo/demo/pull/7#discussion_r1"},
                      {"author", {{"login", "mona"}}}}}},
                   {"pageInfo", {{"hasNextPage", false}}}}}};
  // The readiness rows asserted in the first test mirror these values: behindBy 0 reads "Behind
  // target: 0 commits", and the one open thread with its one comment reads "1 comment in 1
  // thread". Change a value here and its row there together. Empty lists are written as
  // Json::array(), since an empty pair of braces would not make a JSON array.
  Json pull = {
      {"number", 7},
      {"url", "https://github.com/octo/demo/pull/7"},
      {"title", "Parse <b>tags</b>"},
      {"bodyText", "Fixes the parser."},
      {"state", "OPEN"},
      {"isDraft", false},
      {"headRefOid", head},
      {"headRefName", "topic"},
      {"baseRefName", "main"},
      {"mergeable", "MERGEABLE"},
      {"reviewDecision", "CHANGES_REQUESTED"},
      {"statusCheckRollup", {{"state", "SUCCESS"}}},
      {"baseRef", {{"compare", {{"behindBy", 0}}}}},
      {"reviews", {{"nodes", Json::array()}}},
      {"latestOpinionatedReviews",
       {{"nodes", {{{"state", "CHANGES_REQUESTED"}, {"author", {{"login", "mona"}}}}}},
        {"pageInfo", {{"hasNextPage", false}}}}},
      {"reviewRequests", {{"nodes", Json::array()}, {"pageInfo", {{"hasNextPage", false}}}}},
      {"reviewThreads", {{"nodes", {thread}}, {"pageInfo", {{"hasNextPage", false}}}}}};
  return {{"data", {{"repository", {{"pullRequest", pull}}}}}};
}

Json changed_files() {
  return Json::array({{{"filename", "src/parser.cpp"},
                       {"status", "modified"},
                       {"additions", 1},
                       {"deletions", 1},
                       {"patch", "@@ -1,3 +1,3 @@\n keep\n-old\n+new\n tail"}},
                      {{"filename", "README.md"},
                       {"status", "modified"},
                       {"additions", 1},
                       {"deletions", 0},
                       {"patch", "@@ -1 +1,2 @@\n First\n+More"}}});
}

// Number, branch and commit are parameters so that the two scripted creations stay
// distinguishable: #8 for topic and #9 for later.
std::string created_pull_request(int number, const std::string& head, const std::string& sha) {
  Json pull = {{"number", number},
               {"title", "Add the topic"},
               {"state", "open"},
               {"draft", true},
               {"user", {{"login", "octocat"}}},
               {"head", {{"ref", head}, {"sha", sha}, {"repo", {{"full_name", "octo/demo"}}}}},
               {"base", {{"ref", "main"}, {"repo", {{"full_name", "octo/demo"}}}}},
               {"created_at", "2026-12-15T12:00:00Z"},
               {"html_url", "https://github.com/octo/demo/pull/" + std::to_string(number)}};
  return "HTTP/2.0 201 Created\r\nContent-Type: application/json\r\n\r\n" + pull.dump();
}

// The form's own helpers: a field by its label, and the submit button once it is enabled.
std::string form_page(const std::string& body) {
  // A label is matched by its first child node alone, so a control nested in the label does not
  // spoil the comparison. typeText calls the value setter of the element's prototype, which
  // bypasses a setter that a UI framework may have put on the node itself, and then sends the
  // input event the form listens for. The helpers are put in front of the body, which can
  // therefore use them directly.
  return R"JS(
    const panel = () => el(".hosting-form-panel");
    const formField = (label) => all(".hosting-form-panel label").find((node) => node.firstChild.textContent === label)?.querySelector("input, textarea, select");
    const submit = (label) => byText(".hosting-form-panel button[type='submit']", label);
    const typeText = (node, text) => {
      const prototype = node instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(prototype, "value").set.call(node, text);
      node.dispatchEvent(new Event("input", { bubbles: true }));
    };
  )JS" + body;
}

class PullRequestJourney : public ::testing::Test {
 protected:
  // Answers are looked up by the whole argv, so a changed parameter or parameter order in the
  // window's request needs the same change here.
  void SetUp() override {
    gh.respond_json({"api", "repos/octo/demo/actions/workflows?per_page=100"},
                    R"({"total_count":0,"workflows":[]})");
    gh.respond_json({"api", "repos/octo/demo/actions/runs?per_page=100"},
                    R"({"total_count":0,"workflow_runs":[]})");
    gh.respond_json({"api", "repos/octo/demo/pulls?state=open&per_page=100"}, "[]");
    gh.respond_json({"api", "repos/octo/demo"},
                    R"({"default_branch":"main","full_name":"octo/demo"})");
    // Only main is listed, so topic and later count as branches GitHub lacks. The form's "Push
    // local branch first" box depends on that.
    gh.respond_json({"api", "repos/octo/demo/branches?per_page=100&page=1"},
                    R"([{"name":"main"}])");
    gh.respond_json({"api", "repos/octo/demo/pulls?state=open&per_page=100&page=1"}, "[]");
    // "%3A" is the encoded colon of GitHub's owner:branch filter, so the first round asks for
    // "octo:topic". The empty list says that no open pull request from that branch into main
    // exists yet.
    for (const char* head : {"topic", "later"}) {
      gh.respond_json({"api", std::string("repos/octo/demo/pulls?state=open&head=octo%3A") + head +
                                  "&base=main&per_page=100"},
                      "[]");
    }
  }

  // The list is rebuilt from the full call log each time, so the count adds up over a test: one
  // after the first creation, two after the second.
  std::vector<testing::GhCall> posts() {
    std::vector<testing::GhCall> found;
    for (const testing::GhCall& call : gh.calls()) {
      if (call.argv == kPost) found.push_back(call);
    }
    return found;
  }

  // The branch's menu entry opens the form; it has loaded once the target is chosen.
  void open_form(FakePointer& pointer, const std::string& branch) {
    right_click_branch(session, pointer, branch);
    // The second select holds the target branch, and its value turns to "main" once the
    // repository's answers are in. The two waits add up to 25 s, within the 30 s of the step, so a
    // missing entry or form can be reported by its name.
    step(session, R"JS(
      click(await wait(() => menuItem("Create pull request…"), 5000, "the menu entry"));
      await wait(() => el(".hosting-form-panel select") && all(".hosting-form-panel select")[1].value === "main", 20000, "the loaded form");
      return true;
    )JS",
         30s);
  }

  testing::TempDir place;
  GithubClone clone{place.path()};
  testing::StandInGh gh;
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                        with_gh(gh, clone)};
};

// The steps build on each other in one window: the table's row opens the panel, the panel opens
// the diff and the worktree dialog, and the last step needs the worktree that the dialog created.
TEST_F(PullRequestJourney, DetailsFilesTheDiffAtACommentAndTheWorktreeOfAPullRequest) {
  // The pull request's commit is made on topic, and then main is checked out again. The window
  // thus opens at clone.head, and the pull request's head is not what the app folder has checked
  // out.
  git(clone.app, {"switch", "--quiet", "-c", "topic"});
  const std::string head = commit_file(clone.app, "topic.txt", "Topic work", 2);
  git(clone.app, {"switch", "--quiet", "main"});
  // GitHub keeps the pull request's head under refs/pull/7/head.
  git(clone.app, {"push", "--quiet", clone.origin.string(), "topic:refs/pull/7/head"});
  // The query text contains the head commit, so this answer is found only if the window asks with
  // the same commit. It takes that from the table row, which is why headRefOid is set to head in
  // the search answer further down.
  gh.respond_json({"api", "graphql", "-f",
                   "query=" + hosting::build_pull_request_details_query("octo/demo", 7, head)},
                  details_answer(head).dump());
  // changed_files has to agree with the two entries that changed_files() returns for the files
  // request below.
  gh.respond_json({"api", "repos/octo/demo/pulls/7"},
                  Json{{"number", 7},
                       {"html_url", "https://github.com/octo/demo/pull/7"},
                       {"head", {{"sha", head}}},
                       {"base", {{"sha", clone.head}}},
                       {"changed_files", 2}}
                      .dump());
  gh.respond_json({"api", "repos/octo/demo/pulls/7/files?per_page=100&page=1"},
                  changed_files().dump());
  without_automatic_fetch(session);
  open_repository(session, clone.app, clone.head);

  // The table asks GitHub's search; the answer is keyed by the whole query it sent.
  step(session, R"JS(
    click(await wait(() => el("button[aria-label='Open repository pull requests']"), 30000, "the table button"));
    await wait(() => el(".pr-workspace"), 10000, "the table");
    return true;
  )JS",
       40s);
  // The table's query is taken from the window's own call instead of being rebuilt here. The first
  // search therefore has no scripted answer; it only reveals the argv under which the answer is
  // registered before the refresh.
  std::vector<std::string> search;
  // Nothing after this can be scripted without the argv, hence the fatal assertion.
  ASSERT_TRUE(wait_until(
      [&] {
        // The size check comes first because the later conditions index up to argv[3]. The text
        // "search(" separates the table's query from other GraphQL calls, and if several match,
        // the latest one stays.
        for (const testing::GhCall& call : gh.calls()) {
          if (call.argv.size() == 4 && call.argv[1] == "graphql" &&
              call.argv[3].find("search(") != std::string::npos)
            search = call.argv;
        }
        return !search.empty();
      },
      20s));
  Json node = testing::pull_request_node("octo/demo", 7);
  node["title"] = "Parse <b>tags</b>";
  node["headRefOid"] = head;
  // The same pull request is put under each role name, so the row appears whichever of them the
  // captured query asks for. The empty optional means that there is no further page.
  std::map<std::string, testing::RoleAnswer> roles;
  for (const char* role : {"authored", "assigned", "review", "involved", "all"}) {
    roles[role] = {{node}, std::nullopt};
  }
  // The answer is registered before the refresh below, which has to send the same query again to
  // receive it.
  gh.respond_json(search, testing::inbox_answer("octocat", {"octo"}, roles).dump());

  // The panel fills in stages, so the script waits for the readiness block and then for the
  // worktree button before it reads anything. The title column is measured last, while the panel
  // is open beside the table, because that is when space is tight.
  Json details = step(session, R"JS(
    click(el("button[aria-label='Refresh pull requests']"));
    click(await wait(() => el(".pr-row[data-pull-request='octo/demo#7'] td:nth-child(2)") || el(".pr-row[data-pull-request='octo/demo#7']"), 20000, "the row"));
    const panel = await wait(() => el(".pull-request-panel"), 10000, "the details panel");
    await wait(() => el(".pull-request-readiness"), 20000, "the readiness");
    await wait(() => byText(".pull-request-panel button", "Open in worktree…"), 10000, "the local review");
    return {
      heading: panel.querySelector("h2").textContent,
      title: panel.querySelector(".pull-request-title").textContent,
      rows: all(".pull-request-readiness > div").map((row) => row.querySelector("dt").textContent + ": " + row.querySelector("dd").textContent),
      local: byText(".pull-request-panel .hosting-form-note", "Create a separate worktree from app. Your existing checkout stays in place.") !== undefined,
      thread: el(".pull-request-thread header .pull-request-file-path").textContent,
      comment: el(".pull-request-comment .pull-request-text").textContent,
      bold: el(".pull-request-panel b, .pull-request-panel i") !== null,
      titleWidth: Math.round(el(".pr-table th:nth-child(2)").getBoundingClientRect().width),
    };
  )JS",
                      60s);
  EXPECT_EQ(details["heading"], "Pull request #7");
  EXPECT_EQ(details["title"], "Parse <b>tags</b>");
  EXPECT_EQ(details["rows"],
            Json::parse(R"(["Status: Open","Branches: topic → main","Reviews: Changes requested",)"
                        R"("Since review: No reviewed commit available","Latest review: —",)"
                        R"("Checks: Passing","Conflicts: Clear","Behind target: 0 commits",)"
                        R"("Unresolved: 1 comment in 1 thread"])"));
  // This note belongs to a pull request without a local worktree. After the worktree exists, the
  // panel offers to open it instead.
  EXPECT_TRUE(details["local"].get<bool>());
  EXPECT_EQ(details["thread"], "src/parser.cpp:2");
  EXPECT_EQ(details["comment"], "<i>Why</i> this line?");
  // Title and comment both contain tags. Finding no b or i element in the panel shows that they
  // were inserted as text and not as markup.
  EXPECT_FALSE(details["bold"].get<bool>());
  // The details panel beside the table leaves the title readable.
  EXPECT_GE(details["titleWidth"].get<int>(), 240);
  screenshot(session, "pull-request-details");

  // The changed files, then the diff at the comment's line and the next file.
  Json diff = step(session, R"JS(
    click(byText(".pull-request-panel summary", "Changed files"));
    await wait(() => all(".pull-request-file").length === 2, 20000, "the changed files");
    const files = { summary: el(".pull-request-files").parentElement.querySelector("summary").textContent,
                    paths: all(".pull-request-file .pull-request-file-path").map((node) => node.textContent) };
    click(el("button[aria-label='View file diff at this comment']"));
    const view = await wait(() => el(".pull-request-diff"), 10000, "the diff");
    const target = await wait(() => el(".pull-request-diff .patch-line.comment-target"), 5000, "the comment line");
    files.header = [view.querySelector(".review-overlay-path").textContent, view.querySelector(".review-overlay-side").textContent];
    files.position = view.querySelector(".diff-hunk-count").textContent;
    files.line = target.dataset.newLine;
    files.options = [...view.querySelectorAll("select[aria-label='Changed file'] option")].map((node) => node.textContent);
    return files;
  )JS",
                   40s);
  EXPECT_EQ(diff["summary"], "Changed files · 2");
  EXPECT_EQ(diff["paths"], Json::parse(R"(["src/parser.cpp","README.md"])"));
  EXPECT_EQ(diff["header"][0], "src/parser.cpp");
  EXPECT_EQ(diff["header"][1], "octo/demo#7 · modified · " + head.substr(0, 7));
  // Despite the class name it is read from, this is the position among the changed files: it
  // becomes "2 / 2" after moving on to README.md.
  EXPECT_EQ(diff["position"], "1 / 2");
  // A string, because dataset values in the page are strings. It is the new-side line number of
  // the thread.
  EXPECT_EQ(diff["line"], "2");
  EXPECT_EQ(diff["options"],
            Json::parse(R"json(["src/parser.cpp (+1 -1)","README.md (+1 -0)"])json"));
  screenshot(session, "pull-request-diff-at-comment");

  // Escape must close the diff alone. The panel has to survive it, since the worktree steps below
  // continue from there.
  Json next = step(session, R"JS(
    click(el("button[aria-label='Next changed file']"));
    await wait(() => el(".pull-request-diff .review-overlay-path")?.textContent === "README.md", 5000, "the next file");
    const position = el(".pull-request-diff .diff-hunk-count").textContent;
    key(document.body, "Escape");
    await wait(() => !el(".pull-request-diff"), 5000, "the diff to close");
    return { position, panel: el(".pull-request-panel") !== null };
  )JS",
                   20s);
  EXPECT_EQ(next["position"], "2 / 2");
  EXPECT_TRUE(next["panel"].get<bool>());

  // "Open in worktree…" fetches the pull request's head from GitHub's remote into a new
  // worktree, opened as a tab; back in the repository the panel offers that worktree.
  Json dialog = step(session, R"JS(
    click(byText(".pull-request-panel button", "Open in worktree…"));
    const modal = await wait(() => el(".create-worktree-dialog"), 10000, "the worktree dialog");
    return { source: modal.querySelector(".create-worktree-source").firstChild.textContent,
             commit: modal.querySelector(".create-worktree-source code")?.textContent ?? null,
             choice: modal.querySelector("select") !== null,
             folder: modal.querySelector("input").value };
  )JS",
                     20s);
  EXPECT_EQ(dialog["source"], "octo/demo#7 · topic");
  EXPECT_EQ(dialog["commit"], head);
  // The source is fixed by the pull request, so the dialog has no select to choose one from.
  EXPECT_FALSE(dialog["choice"].get<bool>());
  // The suggested folder is the repository's folder name, an underscore and the first seven
  // characters of the commit: a head starting with 1234567 gives "app_1234567".
  const std::string folder = "app_" + head.substr(0, 7);
  EXPECT_EQ(dialog["folder"], folder);
  screenshot(session, "pull-request-worktree-dialog");

  // The path goes into the script as a dumped JSON string, which quotes and escapes it for
  // JavaScript. The new tab is recognized by a main label that is neither empty nor "app"; the
  // script then returns to the app tab, where the button must have changed, and uses it to reach
  // the same worktree again.
  Json opened = step(session, "const APP = " + Json(clone.app.string()).dump() + ";" + R"JS(
    click(byText(".create-worktree-dialog button", "Create"));
    const name = await wait(() => { const main = el("main.repository-main")?.getAttribute("aria-label"); return main && main !== "app" ? main : null; }, 30000, "the worktree's tab");
    click(await wait(() => all(".repository-tab").find((node) => node.dataset.tabPath === APP), 5000, "the app tab"));
    const button = await wait(() => byText(".pull-request-panel button", "Open existing worktree"), 15000, "the existing worktree");
    const path = el(".pull-request-panel .pull-request-path").textContent;
    click(button);
    await wait(() => el("main.repository-main")?.getAttribute("aria-label") === name, 20000, "the worktree again");
    return { name, path };
  )JS",
                     60s);
  // The worktree is created beside the app folder, not inside it.
  const std::filesystem::path worktree = place.path() / folder;
  EXPECT_EQ(opened["name"], folder);
  EXPECT_EQ(opened["path"], worktree.string());
  // Asks git itself, since the tab's name and path would look the same with another commit checked
  // out.
  EXPECT_EQ(git(worktree, {"rev-parse", "HEAD"}), head);
  screenshot(session, "pull-request-worktree-opened");
}

// Both creations run in one window, one after the other. The first must be finished and its form
// closed before the second starts, because the scripted answers are handed out in that order.
TEST_F(PullRequestJourney, ABranchIsPushedFirstThenATimedOutCreationLocksTheForm) {
  git(clone.app, {"switch", "--quiet", "-c", "topic"});
  const std::string topic = commit_file(clone.app, "topic.txt", "Topic work", 2);
  // Starting from main keeps topic's commit out of later, so the two pull requests are
  // independent. later stays checked out, which is why its commit is the one passed to
  // open_repository.
  git(clone.app, {"switch", "--quiet", "-c", "later", "main"});
  const std::string later = commit_file(clone.app, "later.txt", "Later work", 3);
  // Both creations use the same argv, so only(1) makes this answer serve the first and leaves the
  // next one to the delayed response.
  gh.respond(kPost, testing::GhResponse().out(created_pull_request(8, "topic", topic)).only(1));
  // Past the 20 s deadline of a creation: the window cannot know whether GitHub took it.
  gh.respond(kPost,
             testing::GhResponse().delay(25'000).out(created_pull_request(9, "later", later)));
  without_automatic_fetch(session);
  open_repository(session, clone.app, later);
  FakePointer pointer{session.display()};

  // The checked-out branch is later, so the form must take its source from the branch that was
  // clicked.
  open_form(pointer, "topic");
  // The initial state is read before anything is typed, when the empty title still keeps the
  // submit button disabled. A missing push box is reported as null, which then fails the
  // comparison with true. The spaces around the title are there to be trimmed, as the request body
  // checked below shows.
  Json form = step(session, form_page(R"JS(
    const shown = {
      title: panel().querySelector("h2").textContent,
      source: formField("Source branch").value,
      push: byText(".hosting-form-panel label", "Push local branch first")?.querySelector("input").checked ?? null,
      disabled: submit("Create draft pull request").disabled,
    };
    typeText(formField("Title"), "  Add the topic ");
    typeText(formField("Description"), "<b>not bold</b>");
    click(await wait(() => { const button = submit("Create draft pull request"); return button && !button.disabled ? button : null; }, 5000, "the submit"));
    shown.result = (await wait(() => el(".hosting-form-result p"), 30000, "the result")).textContent;
    shown.buttons = all(".hosting-form-result button").map((node) => node.textContent);
    return shown;
  )JS"),
                   60s);
  EXPECT_EQ(form["title"], "Create pull request octo/demo");
  EXPECT_EQ(form["source"], "topic");
  EXPECT_EQ(form["push"], true);
  EXPECT_EQ(form["disabled"], true);
  EXPECT_EQ(form["result"], "Created pull request #8.");
  EXPECT_EQ(form["buttons"], Json::parse(R"(["Open #8 on GitHub","Done"])"));
  // Read from the bare repository behind origin: the push really arrived there, with the same
  // commit.
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/topic"}), topic);
  // Fatal because the next check indexes the list. It also shows that one click sent one creation.
  ASSERT_EQ(posts().size(), 1u);
  // If the call had no standard input, "null" is parsed instead, so the test fails on the
  // comparison and not on a missing value.
  EXPECT_EQ(Json::parse(posts()[0].stdin_text.value_or("null")),
            Json::parse(R"({"base":"main","body":"<b>not bold</b>","draft":true,"head":"topic",)"
                        R"("title":"Add the topic"})"));
  screenshot(session, "pull-request-created");

  // The old panel has to be gone before open_form runs again, or its waits could match the earlier
  // form.
  step(session, form_page(R"JS(
    click(byText(".hosting-form-result button", "Done"));
    await wait(() => !panel(), 5000, "the form to close");
    return true;
  )JS"),
       10s);

  // The second creation times out: the form locks with the uncertain outcome.
  open_form(pointer, "later");
  // The 45 s wait leaves room for the push and the 20 s deadline of the creation. The locked state
  // is read before the link to GitHub is clicked, so the click cannot affect it.
  Json locked = step(session, form_page(R"JS(
    typeText(formField("Title"), "Later work");
    click(await wait(() => { const button = submit("Create draft pull request"); return button && !button.disabled ? button : null; }, 5000, "the submit"));
    const error = (await wait(() => el(".hosting-form-panel .hosting-form-error[role='alert']"), 45000, "the time-out")).textContent;
    const check = byText(".hosting-form-panel button", "Check pull requests on GitHub");
    const shown = { error, check: !!check, submit: submit("Create draft pull request").disabled, title: formField("Title").disabled };
    click(check);
    return shown;
  )JS"),
                     70s);
  EXPECT_EQ(locked["error"],
            "Pull request creation timed out and may have been accepted. Check GitHub before "
            "retrying.");
  EXPECT_TRUE(locked["check"].get<bool>());
  // The title is filled in at this point, so the disabled button comes from the lock and not from
  // a missing title.
  EXPECT_TRUE(locked["submit"].get<bool>());
  EXPECT_TRUE(locked["title"].get<bool>());
  // The push precedes the creation, so the branch is on the remote even though the creation's
  // outcome is unknown.
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/later"}), later);
  // Two in total, one for each form: the timed-out creation was not sent again by itself.
  EXPECT_EQ(posts().size(), 2u);
  EXPECT_TRUE(opened_in_browser(session, "https://github.com/octo/demo/pulls"));
  screenshot(session, "pull-request-creation-locked");
}

}  // namespace
}  // namespace vellumark::e2e
