// Two repositories open as tabs, tried as a user would with real keys: a change made outside in
// the tab in the background shows on its tab after a refresh (Ctrl+R) of the shown one, and the
// tab comes back with the change already there; Tab on its history list moves the focus into
// the commit's changed files, in both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string tabs_page(const std::string& body) {
  return page(R"JS(
    const tab = (path) => el(`.tab-strip [data-tab-path=${JSON.stringify(path)}]`);
    const activeTab = () => el(".tab-strip [aria-selected='true']")?.dataset.tabPath ?? null;
    const dirtyMark = (path) => !!tab(path)?.querySelector(".repository-tab-dirty");
  )JS" + body);
}

Json in_tabs_window(WindowSession& session, const std::string& body) {
  auto done = session.in_page(tabs_page(body), 40s);
  if (!done) ADD_FAILURE() << done.error();
  return done.value_or(Json());
}

// The status reads the page asked for `path` so far.
int status_reads_of(WindowSession& session, const fs::path& path) {
  int reads = 0;
  for (const Json& args : calls_of(session, "query_working_tree_status")) {
    if (args.value("path", std::string()) == path.string()) reads += 1;
  }
  return reads;
}

TEST(BackgroundTabJourney, AnOutsideChangeInABackgroundTabIsReadBeforeTheTabIsShownAgain) {
  testing::TempDir place;
  const fs::path back = place.path() / "back";
  const fs::path front = place.path() / "front";
  init_fixture_repository(back);
  commit_file(back, "README.md", "Back start", 1);
  const std::string back_head = commit_file(back, "notes.txt", "Back notes", 2);
  init_fixture_repository(front);
  const std::string front_head = commit_file(front, "README.md", "Front start", 1);

  WindowSession session("background-tab");
  FakeKeyboard keyboard(session.display());
  FakePointer pointer(session.display());
  ASSERT_TRUE(keyboard.ready() && pointer.ready()) << "the XTest extension could not be loaded";
  resize_window(session, 1280, 800);
  open_repository(session, back, back_head);
  open_repository(session, front, front_head);
  Json opened = in_tabs_window(session, R"JS(
    await wait(() => el(".sidebar-footer")?.textContent === "Working tree clean", 10000, "a clean front");
    return { active: activeTab(), tabs: all(".tab-strip [data-tab-path]").length };
  )JS");
  EXPECT_EQ(opened["active"], front.string());
  EXPECT_EQ(opened["tabs"], 2);

  // Changed outside while front is shown; Ctrl+R on front's history reads back again too (a
  // focus refresh in between may be the read that finds it first).
  // A read the page asked for before the count but the backend answers after the write would
  // find the change with no new read counted: the count is taken once back's reads have been
  // still for a while.
  int reads_before = status_reads_of(session, back);
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  auto still_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - still_since < 1500ms &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100ms);
    if (int now = status_reads_of(session, back); now != reads_before) {
      reads_before = now;
      still_since = std::chrono::steady_clock::now();
    }
  }
  std::ofstream(back / "notes.txt", std::ios::app) << "a line written outside\n";
  ScreenPoint row = on_screen(session, row_selector(front_head));
  pointer.click(row.x, row.y);
  in_tabs_window(session, R"JS(
    await wait(() => el(".history-list").contains(document.activeElement), 5000, "the history's focus");
  )JS");
  const auto pressed = std::chrono::steady_clock::now();
  keyboard.chord({XK_Control_L, XK_r});
  Json marked = in_tabs_window(session, "const back = " + Json(back.string()).dump() + R"JS(;
    await wait(() => dirtyMark(back), 15000, "the background tab's change mark");
    return { active: activeTab(), mark: tab(back).querySelector(".repository-tab-dirty").getAttribute("aria-label") };
  )JS");
  const auto waited = std::chrono::steady_clock::now() - pressed;
  EXPECT_EQ(marked["active"], front.string());
  EXPECT_EQ(marked["mark"], "Uncommitted changes");
  // Well before the minute of the other tabs' status timer.
  EXPECT_LT(waited, 30s);
  EXPECT_GT(status_reads_of(session, back), reads_before);
  screenshot(session, "background-tab-marked-dark");

  // Shown again, back has its uncommitted changes in its history at once, before its own read
  // could answer.
  Json shown = in_tabs_window(session, "const back = " + Json(back.string()).dump() + R"JS(;
    click(tab(back));
    const atOnce = { active: activeTab(), draft: !!el(".commit-row.is-draft") };
    await wait(() => el(".commit-row.is-draft .commit-detail"), 10000, "the draft row");
    return { ...atOnce, detail: el(".commit-row.is-draft .commit-detail").textContent };
  )JS");
  EXPECT_EQ(shown["active"], back.string());
  EXPECT_EQ(shown["draft"], true);
  EXPECT_EQ(shown["detail"], "0 staged files (+0, -0 lines), 1 unstaged file (+1, -0 lines)");

  // Tab on back's history list moves the focus to the picked file of the selected commit.
  ScreenPoint head = on_screen(session, row_selector(back_head));
  pointer.click(head.x, head.y);
  in_tabs_window(session, R"JS(
    await wait(() => el(".commit-review .commit-file[data-path='notes.txt']"), 10000, "the commit's files");
    await wait(() => el(".history-list").contains(document.activeElement), 5000, "the history's focus");
  )JS");
  keyboard.chord({XK_Tab});
  Json focused = in_tabs_window(session, R"JS(
    await wait(() => document.activeElement?.classList.contains("commit-file"), 5000, "the file list's focus");
    return { path: document.activeElement.dataset.path, ring: document.activeElement.matches(":focus-visible") };
  )JS");
  EXPECT_EQ(focused["path"], "notes.txt");
  EXPECT_EQ(focused["ring"], true);
  screenshot(session, "background-tab-review-focus-dark");
  // Enter there opens that file's diff.
  keyboard.chord({XK_Return});
  Json diff = in_tabs_window(session, R"JS(
    await wait(() => el(".review-overlay"), 10000, "the file diff");
    return el(".review-overlay").getAttribute("aria-label");
  )JS");
  EXPECT_EQ(diff, "Patch of notes.txt");

  // Escape closes the diff; with the light theme the focus ring shows as well.
  keyboard.chord({XK_Escape});
  in_tabs_window(session, R"JS(
    await wait(() => !el(".review-overlay"), 5000, "the diff to close");
    click(el("button[aria-label='Settings']"));
    click(await wait(() => byText(".settings-popover button", "Light"), 5000, "the Light choice"));
    await wait(() => document.documentElement.dataset.theme === "light", 5000, "the light theme");
    click(el("button[aria-label='Settings']"));
    await wait(() => !el(".settings-popover"), 5000, "the settings to close");
  )JS");
  ScreenPoint again = on_screen(session, row_selector(back_head));
  pointer.click(again.x, again.y);
  keyboard.chord({XK_Tab});
  Json light = in_tabs_window(session, R"JS(
    await wait(() => document.activeElement?.classList.contains("commit-file"), 5000, "the file list's focus");
    return document.activeElement.matches(":focus-visible");
  )JS");
  EXPECT_EQ(light, true);
  screenshot(session, "background-tab-review-focus-light");
}

}  // namespace
}  // namespace vellumark::e2e
