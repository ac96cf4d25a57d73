// GitHub Actions in the window, tried as a new user would, with the stand-in gh on the tool
// search path and a github.com origin served from a local bare: the sidebar shows the
// repository's pull requests and workflows; a workflow runs on a tag with an environment, a 403
// stays in its form, a run is cancelled, a branch is pushed first, and the failed run's details
// show the job graph, steps and a truncated log before its failed jobs run again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "github_journey_support.h"
#include "journey_steps.h"
#include "remote_journey_steps.h"
#include "support/stand_in_gh.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives the window's hosting features through injected page scripts and checks the outcome in
// what the script read back, in the calls gh recorded and in the refs of the bare origin. The
// fixture scripts gh's answers in two layers: the repository listing, registered in SetUp, and the
// answers for forms, run actions and run details, which a test adds when it needs them. Replacing
// the listing wipes both layers, so the second has to be registered again afterwards. Recorded
// calls survive that wipe, which lets the long journey count its dispatches from start to finish.
constexpr const char* kRepository = "octo/demo";

// Endpoints go to gh without a leading slash. An empty path gives the repository itself,
// "repos/octo/demo". Answers registered with respond_json and lookups with calls_of need the query
// string written exactly as the window sends it.
std::string api(const std::string& path) { return "repos/octo/demo" + path; }

// An empty conclusion becomes JSON null, which is how GitHub reports a run that has not finished;
// an empty string would be a different value. The fixed workflow_id 101 ties the run to the one
// workflow in the listing, and all three times take the value of `created`.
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

// Later expectations hang on this text: the required `target` gives the label "target *", its
// environment type makes the form offer the repository's environments, and `needs: build` is the
// single link counted as "1 mapped dependency". The file browser test also commits it as a real
// file.
constexpr const char* kWorkflowYaml = R"(name: CI
on:
  push:
  workflow_dispatch:
    inputs:
      target:
        description: Where to deploy
        type: environment
        required: true
      dry:
        type: boolean
jobs:
  build:
    runs-on: ubuntu-latest
    steps:
      - run: make
  test:
    needs: build
    runs-on: ubuntu-latest
    steps:
      - run: make test
)";

// Jobs belong to run 7002. The first step succeeds whatever the job's conclusion is; the second is
// named after the job and takes over its conclusion. So job "test" with "failure" has the steps
// "Set up job" (2 s, success) and "Run test" (63 s, failure).
std::string job_json(int id, const std::string& name, const std::string& conclusion) {
  Json job = {
      {"id", id},
      {"run_id", 7002},
      {"name", name},
      {"status", "completed"},
      {"conclusion", conclusion},
      {"started_at", "2026-12-15T11:00:00Z"},
      {"completed_at", "2026-12-15T11:01:05Z"},
      {"html_url", "https://github.com/octo/demo/actions/runs/7002/job/" + std::to_string(id)},
      {"steps", Json::array({{{"name", "Set up job"},
                              {"number", 1},
                              {"status", "completed"},
                              {"conclusion", "success"},
                              {"started_at", "2026-12-15T11:00:00Z"},
                              {"completed_at", "2026-12-15T11:00:02Z"}},
                             {{"name", "Run " + name},
                              {"number", 2},
                              {"status", "completed"},
                              {"conclusion", conclusion},
                              {"started_at", "2026-12-15T11:00:02Z"},
                              {"completed_at", "2026-12-15T11:01:05Z"}}})}};
  return job.dump();
}

// Holds what one journey needs: a temporary folder, a clone with its origin, the scripted gh and
// the window session. GoogleTest builds a fresh fixture for each test, so pushes, commits and
// recorded calls do not carry over from one test to the next.
class HostingJourney : public ::testing::Test {
 protected:
  // The members, session included, are already built when this runs. The listing has to be in
  // place before a test opens the repository, since that is when the sidebar asks for it.
  void SetUp() override {
    answer_repository({run_json(7001, "main", "completed", "success", "2026-05-01T10:00:00Z"),
                       run_json(7002, "feature", "completed", "failure", "2026-05-01T11:00:00Z")});
  }

  // Everything the stand-in answers, with this run listing; answers added later are tried
  // after these.
  void answer_repository(const std::vector<std::string>& runs) {
    // Because earlier answers are tried first, an old listing left in place would hide the new
    // one. This also drops what answer_actions registered.
    gh.clear_responses();
    // Joined by hand: the first run gets no comma and later ones do, so two runs give "a,b". With
    // no runs the answer is a valid empty array and a count of 0.
    std::string listing;
    for (const std::string& run : runs) listing += (listing.empty() ? "" : ",") + run;
    // Id 101 must equal the workflow_id in run_json, or the runs would not belong to this
    // workflow. The path is the one the file browser test commits its YAML to.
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

  // The answers of the dispatch form, the run actions and the run details; a dispatch refused
  // with a 403 first when asked.
  void answer_actions(bool refuse_first_dispatch = false) {
    // Matched by prefix, so arguments after the repository do not matter and the same inputs come
    // back whether the form stands on main or on the tag.
    gh.respond_to_prefix({"workflow", "view", "101", "--yaml", "--repo", kRepository},
                         testing::GhResponse().out(kWorkflowYaml));
    gh.respond_json({"api", api("")}, R"({"default_branch":"main","full_name":"octo/demo"})");
    gh.respond_json({"api", api("/branches?per_page=100&page=1")},
                    R"([{"name":"main"},{"name":"feature"}])");
    // With a single tag, v1 is the value the script can wait for after switching to the Tags tab,
    // without picking one itself.
    gh.respond_json({"api", api("/tags?per_page=100&page=1")}, R"([{"name":"v1"}])");
    // The order matters: the script leaves the select alone, so the first entry, staging, is the
    // form's value and ends up in the dispatch body.
    gh.respond_json(
        {"api", api("/environments?per_page=100&page=1")},
        R"({"total_count":2,"environments":[{"name":"staging"},{"name":"production"}]})");
    // "--input -" makes gh read the request body from standard input, which is why the test checks
    // the body through stdin_text and not through the arguments.
    const std::vector<std::string> dispatch = {
        "api", "-X", "POST", api("/actions/workflows/101/dispatches"), "--input", "-"};
    // The refusal has to be registered before the plain answer below, as the first match wins.
    // Limited to one use, it fails the first attempt and then lets the second fall through to
    // success.
    if (refuse_first_dispatch) {
      gh.respond(dispatch, testing::GhResponse()
                               .err("gh: Resource not accessible by integration (HTTP 403)\n")
                               .exit(1)
                               .only(1));
    }
    gh.respond(dispatch, testing::GhResponse());
    // Must stand before the prefix answer that follows, which matches this call too and would
    // reply 202 instead of 201. With --include gh prints the status line and headers, so the
    // output is a raw HTTP head ending in a blank line.
    gh.respond({"api", "--include", "-X", "POST", api("/actions/runs/7002/rerun-failed-jobs")},
               testing::GhResponse().out("HTTP/2.0 201 Created\r\nContent-Length: 0\r\n\r\n"));
    // Catches the other POSTs sent with --include, such as the cancel of run 7003. Dispatches lack
    // that flag and do not match.
    gh.respond_to_prefix(
        {"api", "--include", "-X", "POST"},
        testing::GhResponse().out("HTTP/2.0 202 Accepted\r\nContent-Length: 0\r\n\r\n"));
    gh.respond_json({"api", api("/actions/runs/7002")},
                    run_json(7002, "feature", "completed", "failure", "2026-12-15T11:00:00Z"));
    // The job names equal the job keys in the YAML, which lets the graph's link from build to test
    // be matched with these results. The failed job comes second, so having it selected at first
    // is more than taking the head of the list.
    gh.respond_json({"api", api("/actions/runs/7002/jobs?filter=latest&per_page=100&page=1")},
                    R"({"total_count":2,"jobs":[)" + job_json(801, "build", "success") + "," +
                        job_json(802, "test", "failure") + "]}");
    // The raw media type returns a file's text instead of a JSON wrapper. It is the same YAML as
    // above, so both ways of reading the workflow agree.
    gh.respond_to_prefix({"api", "-H", "Accept: application/vnd.github.raw+json"},
                         testing::GhResponse().out(kWorkflowYaml));
    // The fill of 70000 exceeds 64 KB (65536 bytes), so the window has to cut the log. The closing
    // FAIL line shows which end was kept.
    gh.respond_to_prefix({"run", "view", "7002", "--job", "802", "--log"},
                         testing::GhResponse()
                             .out("test\tRun tests\t2026-12-15T11:00:01.0000000Z ")
                             .out_fill(70000, "\nFAIL: the last line\n"));
  }

  // Compares whole arguments, so a path with a query string is not found by its bare form. Results
  // are copies in the order the calls were made, refused ones included; fetch them again after a
  // later step to see new calls.
  std::vector<testing::GhCall> calls_of(const std::string& path) {
    std::vector<testing::GhCall> found;
    for (const testing::GhCall& call : gh.calls()) {
      for (const std::string& argument : call.argv) {
        if (argument == path) found.push_back(call);
      }
    }
    return found;
  }

  // Fits tests that leave the clone at its first commit. A test that commits before opening passes
  // its own tip to open_repository instead.
  void open() { open_repository(session, clone.app, clone.head); }

  // Declaration order is part of the design: the clone lives in this folder, and the session is
  // built from gh and the clone. Destruction runs in reverse, so the session ends while the things
  // it uses still exist.
  testing::TempDir place;
  GithubClone clone{place.path()};
  testing::StandInGh gh;
  // GoogleTest sets the current test before it constructs the fixture, so the name is available
  // here and gives each session its own.
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                        with_gh(gh, clone)};
};

TEST_F(HostingJourney, TheSidebarShowsTheRepositorysPullRequestsAndWorkflowRuns) {
  without_automatic_fetch(session);
  open();
  // The runs are not counted until the workflow row has been expanded. The waits inside add up to
  // 45 s, below the step's 60 s, so a missing element runs into its own limit first.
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
  // The answer lists main before feature, so this also checks that the window puts the newer run
  // on top and does not keep the order it was given.
  EXPECT_EQ(sections["runs"], Json::parse(R"(["feature","main"])"));
  EXPECT_TRUE(sections["refresh"].get<bool>());
  screenshot(session, "hosting-sections");

  // A push from the title bar loads the repository's hosting data again at once.
  auto listings = [&] {
    // One exact call, the workflow listing, stands as the mark of a reload. Comparing whole
    // argument lists keeps other gh calls out of the count.
    int count = 0;
    for (const auto& argv : gh.argvs())
      count += argv == std::vector<std::string>{"api", api("/actions/workflows?per_page=100")};
    return count;
  };
  // Opening the repository has already fetched the listing, so the check needs a rise above this
  // number, not a total.
  const int before = listings();
  // Committed outside the window, this puts main one commit ahead of origin and gives the push
  // button something to push.
  commit_file(clone.app, "notes.txt", "Second commit", 2);
  step(session, R"JS(
    click(await wait(() => titleButton("Push current branch"), 10000, "the push button"));
    await answer("the push question");
    await toastAfter("the push");
    return true;
  )JS",
       60s);
  EXPECT_TRUE(wait_until([&] { return listings() > before; }, 15s));
  // The toast alone would not prove the push; the ref in the bare origin does.
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/main"}),
            git(clone.app, {"rev-parse", "HEAD"}));
}

// The workflow menu's "Open workflow file" brings up the file browser at the workflow, even
// from an older commit, which gives way to the head commit beside which the browser shows.
TEST_F(HostingJourney, OpenWorkflowFileShowsTheWorkflowInTheFileBrowser) {
  without_automatic_fetch(session);
  // The answers from gh fill the sidebar, but the file browser shows a commit of the local clone,
  // so the file has to be committed there before the window opens.
  write_fixture_file(clone.app / ".github" / "workflows" / "ci.yml", kWorkflowYaml);
  git(clone.app, {"add", "--", ".github"});
  git(clone.app, {"commit", "--quiet", "-m", "Add the CI workflow"});
  // clone.head still names the earlier commit, which the script selects first; this is the commit
  // the browser must move to.
  const std::string tip = git(clone.app, {"rev-parse", "HEAD"});
  open_repository(session, clone.app, tip);
  // Each hash is spliced in as a quoted JavaScript string through Json::dump. The raw literals
  // break in the middle of an expression: the first ends at "row(" and the next begins with the
  // closing parenthesis.
  Json shown = step(session,
                    R"JS(
    click(await wait(() => row()JS" +
                        Json(clone.head).dump() + R"JS(), 10000, "the first commit"));
    await wait(() => selectedRows()[0] === )JS" +
                        Json(clone.head).dump() + R"JS(, 10000, "the first commit selected");
    const workflow = await wait(() => el("[data-section-id='actions'] [data-workflow-id='101']"), 30000, "the CI workflow");
    click(workflow.querySelector("button[aria-label='CI actions']"));
    await wait(() => el(".hosting-menu"), 5000, "the workflow menu");
    const entries = all(".hosting-menu button").map((node) => node.textContent);
    const entry = byText(".hosting-menu button", "Open workflow file");
    const shown = { entries, disabled: entry.disabled, title: entry.title };
    click(entry);
    const file = ".file-browser .file-browser-row[data-path='.github/workflows/ci.yml']";
    await wait(() => el(file)?.getAttribute("aria-selected") === "true", 15000, "the workflow file in the browser");
    return { ...shown, selected: selectedRows(), folders: all(".file-browser .file-browser-row[data-path]").map((node) => node.dataset.path) };
  )JS",
                    60s);
  EXPECT_EQ(shown["entries"], Json::parse(R"(["Open latest run on GitHub","Copy latest run link",)"
                                          R"("Run workflow…","Pin","Open workflow file",)"
                                          R"("Open workflow on GitHub"])"));
  EXPECT_EQ(shown["disabled"], false);
  EXPECT_EQ(shown["title"], ".github/workflows/ci.yml");
  // The script had selected the older commit, so finding the tip here shows that the menu entry
  // moved the selection.
  EXPECT_EQ(shown["selected"], Json::array({tip}));
  EXPECT_EQ(
      shown["folders"],
      Json::parse(R"([".github",".github/workflows",".github/workflows/ci.yml","README.md"])"));
  screenshot(session, "hosting-workflow-file");
}

// One continuous story, in which later checks build on earlier steps: the dispatch count goes from
// 2 to 3, and run 7003 can be cancelled once the second listing reports it. Moving a part means
// adjusting the counts and indexes after it.
TEST_F(HostingJourney, AWorkflowRunsOnATagIsCancelledPushedFirstAndItsFailedJobsRunAgain) {
  answer_actions(true);
  without_automatic_fetch(session);
  open();

  // The form reads the tag's inputs; a 403 stays in the form, the second try goes out.
  Json form = step(session, R"JS(
    click(await wait(() => el("[data-section-id='actions'] button[aria-label='Run CI']"), 20000, "the run button"));
    const panel = await wait(() => el(".hosting-form-panel"), 10000, "the form");
    await wait(() => el(".hosting-form-panel select[aria-label='Branch']")?.value === "main", 15000, "main chosen");
    click(byText(".hosting-form-panel [role='tab']", "Tags"));
    await wait(() => el(".hosting-form-panel select[aria-label='Tag']")?.value === "v1", 15000, "v1 chosen");
    const target = await wait(() => el("#workflow-input-target"), 15000, "the target input");
    await wait(() => target.options.length === 2, 10000, "the environments");
    const shown = { title: panel.querySelector("h2").textContent, note: panel.querySelector(".hosting-form-note:not(h2 *)")?.textContent ?? null,
                    options: [...target.options].map((option) => option.textContent), value: target.value,
                    labels: all(".hosting-form-input label").map((label) => label.textContent) };
    click(await wait(() => { const button = byText(".hosting-form-panel button", "Run workflow"); return button && !button.disabled ? button : null; }, 10000, "Run workflow"));
    shown.refused = (await wait(() => el(".hosting-form-panel .hosting-form-error[role='alert']"), 15000, "the refusal")).textContent;
    return shown;
  )JS",
                   60s);
  EXPECT_EQ(form["title"], "Run CI octo/demo");
  EXPECT_EQ(form["options"], Json::parse(R"(["staging","production"])"));
  EXPECT_EQ(form["value"], "staging");
  EXPECT_EQ(form["labels"], Json::parse(R"(["target *","dry"])"));
  EXPECT_NE(form["refused"].get<std::string>(), "");
  screenshot(session, "hosting-dispatch-refused");

  // Nothing is filled in again: the refused form keeps its tag and inputs, and the one-time
  // refusal is used up. The listing does not hold a new run yet, so the state stays at
  // "Confirming…".
  Json confirming = step(session, R"JS(
    click(byText(".hosting-form-panel button", "Run workflow"));
    await wait(() => !el(".hosting-form-panel"), 15000, "the form to close");
    return (await wait(() => el("[data-workflow-id='101'] .hosting-state"), 10000, "the state")).textContent;
  )JS",
                         30s);
  EXPECT_EQ(confirming, "Confirming…");
  auto dispatched = calls_of(api("/actions/workflows/101/dispatches"));
  // Both attempts count, the refused one at index 0 and the accepted one at index 1. A fatal
  // assertion, because the lines below index into the vector.
  ASSERT_EQ(dispatched.size(), 2u);
  ASSERT_TRUE(dispatched[1].stdin_text.has_value());
  // The full ref says tag, so a branch of the same name could not be meant. The untouched `dry`
  // checkbox is left out of the inputs.
  EXPECT_EQ(Json::parse(*dispatched[1].stdin_text),
            Json::parse(R"({"ref":"refs/tags/v1","inputs":{"target":"staging"}})"));
  screenshot(session, "hosting-dispatch-confirming");

  // The stand-in lists the new run: confirmed, and running; then it is cancelled.
  answer_repository(
      {run_json(7001, "main", "completed", "success", "2026-05-01T10:00:00Z"),
       run_json(7002, "feature", "completed", "failure", "2026-05-01T11:00:00Z"),
       run_json(7003, "v1", "in_progress", "", "2099-01-01T00:00:00Z", "workflow_dispatch")});
  // Replacing the listing removed these answers as well. No refusal this time, so the next
  // dispatch succeeds at once. The new run's 2099 date puts it later than the dispatch, and its
  // status gives the row "Running".
  answer_actions();
  // The state and the focused element are read before the clicks that change them. The long first
  // wait leaves time for the window to fetch the new listing.
  Json cancelled = step(session, R"JS(
    const stop = await wait(() => el("[data-workflow-id='101'] .hosting-workflow-row button[aria-label='Cancel CI run on v1']"), 20000, "the stop button");
    const before = el("[data-workflow-id='101'] .hosting-state")?.textContent ?? null;
    click(stop);
    const cancelDialog = await wait(() => el(".hosting-cancel-dialog"), 5000, "the cancel dialog");
    const texts = [...cancelDialog.querySelectorAll("h2, p")].map((node) => node.textContent);
    const focused = document.activeElement?.textContent ?? null;
    click(byText(".hosting-cancel-dialog button", "Cancel run"));
    await wait(() => !el(".hosting-cancel-dialog"), 10000, "the dialog to close");
    const after = (await wait(() => el("[data-workflow-id='101'] .hosting-state"), 5000)).textContent;
    return { before, texts, focused, after };
  )JS",
                        40s);
  EXPECT_EQ(cancelled["before"], "Running");
  EXPECT_EQ(
      cancelled["texts"],
      Json::parse(
          R"(["Cancel workflow run?","CI · v1","Request that GitHub stop run #7003 and its active jobs."])"));
  // Focus rests on the harmless choice, so pressing Enter straight away leaves the run going.
  EXPECT_EQ(cancelled["focused"], "Keep running");
  // The listing still reports the run as in progress; this text comes from the request just made,
  // not from a new answer.
  EXPECT_EQ(cancelled["after"], "Cancelling…");
  EXPECT_EQ(calls_of(api("/actions/runs/7003/cancel")).size(), 1u);
  screenshot(session, "hosting-cancelling");

  // main is one commit ahead of origin: "Push first" pushes it, then dispatches.
  const std::string ahead = commit_file(clone.app, "notes.txt", "Second commit", 2);
  // The first wait may fail: the canned run stays in progress, so its stop button can remain, and
  // the script goes on after at most a second. The later wait accepts an error in place of the
  // warning, so an unexpected refusal is reported with its text and not as a timeout.
  Json warned = step(session, R"JS(
    await wait(() => !el("[data-workflow-id='101'] .hosting-workflow-row button[aria-label^='Cancel CI run']"), 1000).catch(() => null);
    const menu = el("[data-workflow-id='101'] button[aria-label='CI actions']");
    click(menu);
    click(await wait(() => byText(".hosting-menu button", "Run workflow…"), 5000, "Run workflow…"));
    await wait(() => el(".hosting-form-panel select[aria-label='Branch']")?.value === "main", 15000, "main chosen");
    await wait(() => el("#workflow-input-target")?.options.length === 2, 15000, "the environments");
    click(await wait(() => { const button = byText(".hosting-form-panel button", "Run workflow"); return button && !button.disabled ? button : null; }, 10000, "Run workflow"));
    const warning = await wait(() => el(".hosting-form-warning") || el(".hosting-form-panel .hosting-form-error"), 20000, "the push warning");
    if (!warning.classList.contains("hosting-form-warning")) throw new Error("no warning but " + warning.textContent);
    const text = warning.querySelector("p").textContent;
    click(byText(".hosting-form-warning button", "Push first"));
    await wait(() => !el(".hosting-form-panel"), 30000, "the form to close");
    return text;
  )JS",
                     60s);
  EXPECT_EQ(warned,
            "main has 1 unpushed commit. GitHub will run the version on the remote branch.");
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/main"}), ahead);
  // Fetched again because the earlier vector is a copy. The two tag dispatches come first, so
  // index 2 is this one. A missing body parses as JSON null and fails the comparison instead of
  // throwing.
  dispatched = calls_of(api("/actions/workflows/101/dispatches"));
  ASSERT_EQ(dispatched.size(), 3u);
  EXPECT_EQ(Json::parse(dispatched[2].stdin_text.value_or("null"))["ref"], "refs/heads/main");

  // The failed run's details: the job graph, the failed job's steps and its truncated log.
  Json details = step(session, R"JS(
    click(await wait(() => el("button[aria-label='View CI run on feature']"), 10000, "the feature run"));
    const view = await wait(() => el(".run-details"), 10000, "the run details");
    await wait(() => all(".run-jobs [data-job-id]").length === 2, 20000, "the jobs");
    await wait(() => el(".job-graph-view svg"), 5000, "the graph");
    const dependencies = byText(".run-details h3 .hosting-state", "1 mapped dependency") ? "1 mapped dependency" : all(".run-details h3 .hosting-state").map((node) => node.textContent).join(" | ");
    const selected = el(".run-jobs li button[aria-current='true'] .hosting-workflow-name").textContent;
    click(byText(".run-job-detail button", "Load log"));
    const log = await wait(() => el(".run-job-log"), 20000, "the log");
    return {
      title: view.querySelector(".run-details-title h2").textContent,
      subtitle: view.querySelector(".run-details-title p").textContent,
      state: view.querySelector(".run-details-state").textContent,
      dependencies, selected,
      steps: all(".run-job-detail [aria-label='Steps'] .hosting-workflow-name").map((node) => node.textContent),
      truncated: byText(".run-job-detail .hosting-form-note", "Showing the last 64 KB of this job log.") !== undefined,
      logEnd: log.textContent.slice(-21),
      logLength: log.textContent.length,
    };
  )JS",
                      60s);
  EXPECT_EQ(details["title"], "CI");
  // Built from the run's own fields: head branch, event and id. "push" is the default event of
  // run_json.
  EXPECT_EQ(details["subtitle"], "octo/demo · feature · push · Run #7002");
  EXPECT_EQ(details["state"], "Failed");
  EXPECT_EQ(details["dependencies"], "1 mapped dependency");
  EXPECT_EQ(details["selected"], "test");
  EXPECT_EQ(details["steps"], Json::parse(R"(["Set up job","Run test"])"));
  EXPECT_TRUE(details["truncated"].get<bool>());
  // The script returns the last 21 characters, exactly the length of this text: 19 for the
  // sentence and one for each line break.
  EXPECT_EQ(details["logEnd"], "\nFAIL: the last line\n");
  screenshot(session, "hosting-run-details");

  Json rerun = step(session, R"JS(
    click(byText(".run-details button", "Re-run failed jobs"));
    const waiting = (await wait(() => byText(".run-details-summary span", "Re-run requested…"), 10000, "the re-run notice")).textContent;
    click(byText(".run-details button", "Open on GitHub"));
    return waiting;
  )JS",
                    30s);
  EXPECT_EQ(rerun, "Re-run requested…");
  // Exactly one request, so neither the click nor the notice sent it twice.
  EXPECT_EQ(calls_of(api("/actions/runs/7002/rerun-failed-jobs")).size(), 1u);
  // The address is the html_url that run_json builds from id 7002.
  EXPECT_TRUE(opened_in_browser(session, "https://github.com/octo/demo/actions/runs/7002"));
  screenshot(session, "hosting-rerun-requested");
}

}  // namespace
}  // namespace vellumark::e2e
