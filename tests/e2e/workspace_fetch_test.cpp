// Journeys through fetching in the real window: the automatic fetch that follows a remote on
// its own, a fetch cancelled from the operation console, an automatic fetch that fails, and a
// window ended while a fetch waits on a server that never answers.
// The page is driven by WebDriver, so it may count an automatic-fetch minute as one second.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "journey_steps.h"
#include "page_script.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

testing::ProgramResult run_fetch_git(const fs::path& folder,
                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/git", "-C", folder.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testing::ProgramOptions options;
  options.environment = {
      {"GIT_CONFIG_GLOBAL", "/dev/null"},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_AUTHOR_NAME", "Fixture"},
      {"GIT_AUTHOR_EMAIL", "fixture@example.invalid"},
      {"GIT_COMMITTER_NAME", "Fixture"},
      {"GIT_COMMITTER_EMAIL", "fixture@example.invalid"},
      {"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"},
      {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"},
  };
  return testing::run_program(argv, options);
}

std::string fetch_git(const fs::path& folder, const std::vector<std::string>& arguments) {
  testing::ProgramResult result = run_fetch_git(folder, arguments);
  if (result.exit_status != 0) {
    throw std::runtime_error("git failed in " + folder.string() + ": " + result.err);
  }
  return result.out;
}

std::string commit_of(const fs::path& folder, const std::string& revision) {
  std::string out = fetch_git(folder, {"rev-parse", "--verify", "--end-of-options", revision});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void fetch_commit_file(const fs::path& folder, const std::string& name,
                       const std::string& message) {
  std::ofstream(folder / name) << message << '\n';
  fetch_git(folder, {"add", "--", name});
  fetch_git(folder, {"commit", "--quiet", "-m", message});
}

// A bare "origin" with one commit on main, and a clone of it that tracks main.
struct RemoteFixture {
  explicit RemoteFixture(const fs::path& place)
      : origin(place / "origin.git"), work(place / "work"), outside(place / "outside") {
    fs::create_directories(origin);
    fetch_git(origin, {"init", "--quiet", "--bare", "--initial-branch=main"});
    fetch_git(place, {"clone", "--quiet", origin.string(), outside.string()});
    fetch_git(outside, {"symbolic-ref", "HEAD", "refs/heads/main"});
    fetch_commit_file(outside, "README.md", "First commit");
    fetch_git(outside, {"push", "--quiet", "origin", "main"});
    fetch_git(place, {"clone", "--quiet", origin.string(), work.string()});
  }
  // A commit pushed to origin from another clone, behind the application's back.
  std::string push_from_outside(const std::string& message) {
    fetch_commit_file(outside, message + ".txt", message);
    fetch_git(outside, {"push", "--quiet", "origin", "main"});
    return commit_of(outside, "HEAD");
  }
  fs::path origin;
  fs::path work;
  fs::path outside;
};

std::string fetch_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const entries = () => all(".console-entry").map((node) => ({
      id: Number(node.dataset.entryId),
      command: node.querySelector(".console-command").textContent,
      status: node.querySelector(".console-status").textContent,
      auto: node.querySelector(".console-auto")?.textContent ?? null,
      output: node.querySelector(".console-output")?.textContent ?? "",
    }));
    const hideAuto = () => el(".console-hide-auto input");
    const setHideAuto = (on) => { if (hideAuto().checked !== on) click(hideAuto()); };
    const toastError = () => el(".toast-error")?.textContent ?? null;
  )JS" + body;
}

// Before any repository opens: every automatic-fetch minute lasts `minute_ms` and the stored
// interval is `minutes`. Answers whether the page knows it is driven.
void shorten_automatic_fetch(WindowSession& session, int minute_ms, int minutes) {
  auto driven = session.in_page(
      "window.__VELLUMARK_AUTOMATION__ = { autoFetchMinuteMs: " + std::to_string(minute_ms) +
      " };"
      "localStorage.setItem('vellumark.auto-fetch-interval-minutes', '" +
      std::to_string(minutes) + "');return navigator.webdriver === true;");
  ASSERT_TRUE(driven.has_value()) << driven.error();
  ASSERT_EQ(*driven, true);
}

// Opens `folder` through the Open dialog's "From file system", then opens the console.
void open_fetch_repository(WindowSession& session, const fs::path& folder) {
  session.queue_chooser_answers({folder.string()});
  auto opened = session.in_page(fetch_page(R"JS(
    const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
      el(".tab-strip-open"), 15000);
    if (start.classList.contains("tab-strip-open")) click(start);
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
    await wait(() => el(".sidebar-repository-name"));
    if (el("[aria-label='Open console']")) click(el("[aria-label='Open console']"));
    await wait(() => el(".console-content"));
  )JS"));
  ASSERT_TRUE(opened.has_value()) << opened.error();
}

// Opens `folder` in the main window and waits for the fetch on opening to be done (and hidden).
void open_after_its_fetch(WindowSession& session, const fs::path& folder) {
  wait_for_main_window(session);
  open_fetch_repository(session, folder);
  auto settled = session.in_page(fetch_page(R"JS(
    await wait(() => el(".console-empty")?.textContent === "Only hidden automatic fetches are in the log.");
  )JS"));
  ASSERT_TRUE(settled.has_value()) << settled.error();
}

// Through the settings popover, then closed again.
void choose_light_appearance(WindowSession& session) {
  auto light = session.in_page(fetch_page(R"JS(
    click(el(".titlebar [aria-label='Settings']"));
    click(await wait(() => el("[title='Always use the light appearance']")));
    await wait(() => document.documentElement.dataset.theme === "light");
    click(el("[aria-label='Close settings']"));
    await wait(() => !el(".settings-popover"));
  )JS"));
  ASSERT_TRUE(light.has_value()) << light.error();
}

TEST(WorkspaceFetchJourney, TheAutomaticFetchFollowsTheRemoteOnItsOwnAndIsMarkedAutomatic) {
  testing::TempDir place;
  RemoteFixture fixture(place.path());
  std::string first = commit_of(fixture.work, "main");

  WindowSession session("workspace-auto-fetch");
  wait_for_main_window(session);
  shorten_automatic_fetch(session, 1000, 2);
  open_fetch_repository(session, fixture.work);

  // The fetch on opening finds nothing new; done and automatic, it is hidden and counted.
  auto hidden = session.in_page(fetch_page(R"JS(
    await wait(() => el(".console-empty")?.textContent === "Only hidden automatic fetches are in the log.");
    return { checked: hideAuto().checked, count: Number(el(".console-hide-auto .console-count")?.textContent ?? 0) };
  )JS"));
  ASSERT_TRUE(hidden.has_value()) << hidden.error();
  EXPECT_EQ((*hidden)["checked"], true);
  // A busy machine may already have run the next tick.
  EXPECT_GE((*hidden)["count"].get<int>(), 1);
  EXPECT_EQ(commit_of(fixture.work, "main"), first);

  // Pushed from elsewhere: a later tick fetches it and moves main, which had fallen behind.
  std::string pushed = fixture.push_from_outside("Outside commit");
  EXPECT_TRUE(wait_until([&] { return commit_of(fixture.work, "main") == pushed; }, 15s))
      << "main was not fast-forwarded by an automatic fetch";
  EXPECT_EQ(commit_of(fixture.work, "origin/main"), pushed);

  auto shown = session.in_page(fetch_page(R"JS(
    const moved = () => entries().find((e) => e.command === "$ git merge --ff-only refs/remotes/origin/main");
    await wait(() => Number(el(".console-hide-auto .console-count")?.textContent ?? 0) >= 2);
    setHideAuto(false);
    const merged = await wait(moved, 10000);
    const fetched = entries().find((e) => e.command.startsWith("$ git fetch") && e.output.includes("-> origin/main"));
    return { fetched, merged, fetches: entries().filter((e) => e.command.startsWith("$ git fetch")).length,
             error: toastError() };
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  // The fetch that brought the commit and the fast-forward after it, both marked automatic.
  const Json& fetched = (*shown)["fetched"];
  ASSERT_TRUE(fetched.is_object()) << "no automatic fetch brought origin/main";
  EXPECT_EQ(fetched["auto"], "auto");
  EXPECT_EQ(fetched["status"], "done");
  // An automatic fetch runs git's own upload-pack on the far side, never a configured one.
  EXPECT_EQ(fetched["command"],
            "$ git fetch --progress --all --upload-pack=git-upload-pack --prune --tags");
  const Json& merged = (*shown)["merged"];
  EXPECT_EQ(merged["auto"], "auto");
  EXPECT_EQ(merged["status"], "done");
  EXPECT_GT(merged["id"].get<int>(), fetched["id"].get<int>());
  EXPECT_GE((*shown)["fetches"].get<int>(), 2);
  EXPECT_TRUE((*shown)["error"].is_null()) << (*shown)["error"];
  screenshot(session, "workspace-auto-fetch-dark");
  choose_light_appearance(session);
  screenshot(session, "workspace-auto-fetch-light");
}

TEST(WorkspaceFetchJourney, AFetchCancelledFromTheConsoleEndsAsCancelledWithoutAnError) {
  testing::TempDir place;
  RemoteFixture fixture(place.path());
  // The remote's upload-pack answers nothing until the fetch is cancelled.
  fs::path upload_pack = place.path() / "upload-pack";
  std::ofstream(upload_pack) << "#!/bin/sh\nexec sleep 30\n";
  fs::permissions(upload_pack, fs::perms::owner_all);

  WindowSession session("workspace-fetch-cancel");
  ASSERT_NO_FATAL_FAILURE(open_after_its_fetch(session, fixture.work));

  fetch_git(fixture.work, {"config", "remote.origin.uploadpack", upload_pack.string()});
  std::string steps = R"JS(
    window.__fetchOutcome = null;
    ipc.invoke("fetch_all_remotes", { path: )JS" +
                      Json(fixture.work.string()).dump() +
                      R"JS(, automatic: false, prune: true, tags: "normal" })
      .then(() => { window.__fetchOutcome = "succeeded"; },
            (failure) => { window.__fetchOutcome = String(failure && failure.message ? failure.message : failure); });
    const running = await wait(() => entries().find((e) => e.status === "running" && e.auto === null));
    // A user's fetch stays listed with automatic fetches hidden.
    const cancel = el(`.console-entry[data-entry-id="${running.id}"] .console-cancel`);
    return { running, label: cancel.getAttribute("aria-label"), title: cancel.getAttribute("title") };
  )JS";
  auto running = session.in_page(fetch_page(steps));
  ASSERT_TRUE(running.has_value()) << running.error();
  EXPECT_EQ((*running)["running"]["command"].get<std::string>().rfind("$ git fetch", 0), 0u);
  EXPECT_EQ((*running)["title"], "Cancel operation");
  EXPECT_EQ((*running)["label"],
            "Cancel " + (*running)["running"]["command"].get<std::string>().substr(2));
  screenshot(session, "workspace-fetch-running-dark");

  auto cancelled = session.in_page(fetch_page(R"JS(
    const id = )JS" + std::to_string((*running)["running"]["id"].get<int>()) +
                                              R"JS(;
    click(el(`.console-entry[data-entry-id="${id}"] .console-cancel`));
    const entry = await wait(() => entries().find((e) => e.id === id && e.status === "cancelled"), 20000);
    await wait(() => window.__fetchOutcome !== null, 10000);
    await sleep(500);
    const hiddenCount = el(".console-hide-auto .console-count")?.textContent ?? null;
    setHideAuto(false);
    await wait(() => entries().some((e) => e.auto === "auto"));
    const unfiltered = entries();
    setHideAuto(true);
    await wait(() => !entries().some((e) => e.auto === "auto"));
    return { entry, outcome: window.__fetchOutcome, error: toastError(), hiddenCount,
             unfiltered: unfiltered.map((e) => [e.auto, e.status]), filtered: entries().map((e) => e.id) };
  )JS"),
                                   40s);
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
  EXPECT_NE((*cancelled)["entry"]["output"].get<std::string>().find("Git operation cancelled."),
            std::string::npos);
  EXPECT_NE((*cancelled)["outcome"].get<std::string>().find("Git operation cancelled."),
            std::string::npos)
      << (*cancelled)["outcome"];
  EXPECT_TRUE((*cancelled)["error"].is_null()) << (*cancelled)["error"];
  // The filter: the automatic fetch on opening is hidden and counted, the user's is not.
  EXPECT_EQ((*cancelled)["hiddenCount"], "1");
  EXPECT_EQ((*cancelled)["unfiltered"], Json::parse(R"([["auto", "done"], [null, "cancelled"]])"));
  EXPECT_EQ((*cancelled)["filtered"], Json::array({(*running)["running"]["id"]}));
  screenshot(session, "workspace-fetch-cancelled-dark");

  // "Open in IDE" without an IDE asks the shell to open the settings at the tools section.
  auto settings = session.in_page(fetch_page(R"JS(
    click(el(".repository-sidebar [aria-label='Open in IDE']"));
    await wait(() => el(".settings-popover .settings-content"));
    return { section: el(".settings-content").dataset.section, error: toastError(),
             current: el(".settings-sections [aria-current='page']")?.textContent ?? null };
  )JS"));
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_EQ((*settings)["section"], "tools");
  EXPECT_EQ((*settings)["current"], "Tools");
  EXPECT_EQ((*settings)["error"], "Configure an IDE command in Settings first.");
  screenshot(session, "workspace-settings-tools-dark");

  // A new interval fetches at once; that automatic fetch hangs too (an automatic fetch never
  // runs the configured upload-pack, so the remote is a server that never answers) and is
  // cancelled from the console: it ends as cancelled and is told as a message, not as an error.
  testing::SilentServer server;
  fetch_git(fixture.work, {"remote", "set-url", "origin", server.http_url("origin.git")});
  auto automatic = session.in_page(fetch_page(R"JS(
    click(byText(".settings-sections button", "General"));
    const interval = await wait(() => el("[aria-label='Auto-fetch interval']"));
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(interval, "1");
    interval.dispatchEvent(new Event("input", { bubbles: true }));
    click(el("[aria-label='Close settings']"));
    const running = await wait(() => entries().find((e) => e.auto === "auto" && e.status === "running"));
    click(el(`.console-entry[data-entry-id="${running.id}"] .console-cancel`));
    await wait(() => !entries().some((e) => e.id === running.id), 20000);
    const notice = await wait(() => el(".toast-message")?.textContent, 10000);
    setHideAuto(false);
    const ended = await wait(() => entries().find((e) => e.id === running.id));
    return { ended, notice, error: toastError(),
             stored: localStorage.getItem("vellumark.auto-fetch-interval-minutes") };
  )JS"),
                                   40s);
  ASSERT_TRUE(automatic.has_value()) << automatic.error();
  EXPECT_EQ((*automatic)["stored"], "1");
  EXPECT_EQ((*automatic)["ended"]["status"], "cancelled");
  EXPECT_EQ((*automatic)["ended"]["auto"], "auto");
  EXPECT_EQ((*automatic)["notice"], "Git operation cancelled.");
  EXPECT_TRUE((*automatic)["error"].is_null()) << (*automatic)["error"];
  screenshot(session, "workspace-auto-fetch-cancelled-dark");
}

TEST(WorkspaceFetchJourney, AFailingAutomaticFetchIsAQuietBadgeAndSlowsTheNextOnesDown) {
  testing::TempDir place;
  RemoteFixture fixture(place.path());
  fs::path gone = place.path() / "gone" / "origin.git";
  fetch_git(fixture.work, {"remote", "set-url", "origin", gone.string()});

  WindowSession session("workspace-fetch-failure");
  wait_for_main_window(session);
  // Ticks every second; a failure waits five of these minutes before the next attempt.
  shorten_automatic_fetch(session, 1000, 1);
  open_fetch_repository(session, fixture.work);
  auto failed = session.in_page(fetch_page(R"JS(
    const badge = await wait(() => el(".background-failure-badge"), 10000, "the fetch badge");
    const text = badge.textContent;
    setHideAuto(false);
    await wait(() => entries().some((e) => e.auto === "auto" && e.status === "failed"));
    const first = Date.now();
    await sleep(3500);
    const early = entries().filter((e) => e.auto === "auto").length;
    await wait(() => entries().filter((e) => e.auto === "auto").length === 2, 8000);
    await sleep(4000);
    const toastShown = el(".toast") !== null;
    click(el(".background-failure-badge"));
    const popover = await wait(() => el(".background-failure-popover"), 5000, "the badge's pop-over");
    const details = popover.querySelector(".background-failure-details");
    const folded = details ? !details.open : null;
    if (details) details.open = true;
    await sleep(200);
    return { text, toastShown, sentence: popover.querySelector(".background-failure-text").textContent,
             buttons: [...popover.querySelectorAll(".background-failure-actions button")].map((b) => b.textContent),
             folded, details: details?.querySelector("pre").textContent ?? null,
             early, late: entries().filter((e) => e.auto === "auto").map((e) => e.status) };
  )JS"),
                                30s);
  ASSERT_TRUE(failed.has_value()) << failed.error();
  // The user started nothing: no toast, a quiet badge that opens the sentence and git's words.
  EXPECT_EQ((*failed)["text"], "origin unreachable");
  EXPECT_EQ((*failed)["toastShown"], false);
  EXPECT_EQ((*failed)["sentence"], "Couldn't fetch origin: the remote could not be reached.");
  EXPECT_EQ((*failed)["buttons"], Json::array({"Fetch now", "Open Logs"}));
  EXPECT_EQ((*failed)["folded"], true);
  EXPECT_NE((*failed)["details"].get<std::string>().find("does not appear to be a git repository"),
            std::string::npos)
      << (*failed)["details"];
  // One-second ticks, but the second attempt waits out the five-minute back-off, and the
  // third the ten-minute one.
  EXPECT_EQ((*failed)["early"], 1);
  EXPECT_EQ((*failed)["late"], Json::array({"failed", "failed"}));
  screenshot(session, "workspace-fetch-failure-dark");
}

// Today git and git-remote-http run on with parent 1. Terminated, the window ends them before
// it exits; killed outright, its guard ends them.
TEST(WorkspaceFetchJourney, AFetchWaitingOnASilentServerEndsWithTheWindowTerminatedOrKilled) {
  for (int number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(::strsignal(number));
    testing::TempDir place;
    RemoteFixture fixture(place.path());
    testing::SilentServer server;
    WindowSession session(number == SIGKILL ? "workspace-fetch-killed" : "workspace-fetch-ended");
    ASSERT_NO_FATAL_FAILURE(open_after_its_fetch(session, fixture.work));

    fetch_git(fixture.work, {"remote", "set-url", "origin", server.http_url("origin.git")});
    auto started =
        session.in_page(fetch_page(R"JS(
      ipc.invoke("fetch_all_remotes", { path: )JS" +
                                   Json(fixture.work.string()).dump() +
                                   R"JS(, automatic: false, prune: true, tags: "normal" })
        .catch(() => {});
      await wait(() => entries().find((e) => e.status === "running" && e.auto === null));
    )JS"));
    ASSERT_TRUE(started.has_value()) << started.error();
    // The program and all it starts carry the session's HOME.
    std::string marker = "HOME=" + session.home().string();
    auto named = [&](const std::string& name) {
      std::vector<pid_t> pids;
      for (const auto& process : testing::processes_with_environment(marker)) {
        if (process.name == name) pids.push_back(process.pid);
      }
      return pids;
    };
    ASSERT_TRUE(
        wait_until([&] { return server.accepted() > 0 && !named("git-remote-http").empty(); }, 20s))
        << "the fetch never reached the server";
    // The process name as the kernel keeps it: the first 15 bytes.
    std::vector<pid_t> program = named("vellumark-autom");
    ASSERT_EQ(program.size(), 1u);

    ::kill(program[0], number);
    ASSERT_TRUE(testing::processes_end(program, 20s)) << "the window did not end";
    if (number != SIGKILL) {
      auto left = testing::survivors_with_environment(marker, {"git", "git-remote-http"}, 0ms);
      EXPECT_TRUE(left.empty()) << "alive when the window had ended: " << testing::describe(left);
    }
    auto survivors = testing::survivors_with_environment(
        marker, {"git", "git-remote-http", "ssh", "vellumark-guard"}, 15s);
    EXPECT_TRUE(survivors.empty()) << testing::describe(survivors);
  }
}

}  // namespace
}  // namespace vellumark::e2e
