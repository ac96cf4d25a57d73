#pragma once

// The steps of the journeys through the planned actions: git at fixed dates, the page's helpers for
// rows, menus, dialogs and the toast, a right-click with the real pointer, the commands the page
// called (from the bridge log) and opening a repository from the file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "window_session.h"

namespace vellumark::e2e {

// git at a fixed date, `minute` minutes after the first commit's.
inline std::string git(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, int minute = 0) {
  return fixture_git(folder, arguments,
                     "@" + std::to_string(1'704'164'645 + minute * 60) + " +0000");
}

// A journey's repository and the commits it made there, by name.
struct JourneyFixture {
  std::filesystem::path path;
  std::map<std::string, std::string> ids;
};

// A new repository on main with the identity the window's own commits (revert, cherry-pick,
// merge) are made with.
inline void init_fixture_repository(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  git(folder, {"config", "user.name", "Fixture"});
  git(folder, {"config", "user.email", "fixture@example.invalid"});
}

// Writes `text` to the file and commits it alone; the new HEAD.
inline std::string commit_file(const std::filesystem::path& folder, const std::string& name,
                               const std::string& text, const std::string& subject, int minute) {
  std::ofstream(folder / name) << text;
  git(folder, {"add", "--", name}, minute);
  git(folder, {"commit", "--quiet", "-m", subject}, minute);
  return git(folder, {"rev-parse", "HEAD"});
}

// A file holding `subject`, committed with it as message; the new commit's id.
inline std::string commit_file(const std::filesystem::path& folder, const std::string& name,
                               const std::string& subject, int minute) {
  return commit_file(folder, name, subject + "\n", subject, minute);
}

// A git that sleeps `seconds` before it runs `verb`, so that an action stays running for a while.
inline std::filesystem::path write_slow_git(const std::filesystem::path& folder,
                                            const std::string& verb, int seconds) {
  const std::filesystem::path slow_git = folder / "slow-git";
  std::ofstream(slow_git) << "#!/bin/sh\n"
                             "for argument in \"$@\"; do\n"
                             "  if [ \"$argument\" = "
                          << verb << " ]; then sleep " << seconds
                          << "; fi\n"
                             "done\n"
                             "exec /usr/bin/git \"$@\"\n";
  std::filesystem::permissions(slow_git, std::filesystem::perms::owner_all);
  return slow_git;
}

inline std::string page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const row = (id) => el(`.commit-graph-rows [data-row-id='${id}']`);
    const selectedRows = () => all(".commit-graph-rows [aria-selected='true']").map((node) => node.dataset.rowId);
    // An entry by its label (an entry with a second line names what it acts on there).
    const menuItem = (label) => all(".commit-menu button[role='menuitem']").find((node) =>
      (node.querySelector(".menu-entry-label")?.textContent ?? node.textContent).trim() === label);
    const dialog = () => el(".action-dialog");
    // The question's text as it was asked (the dialog lays its lists out as lists).
    const dialogText = () => el(".action-dialog .action-dialog-text")?.dataset.text ?? null;
    const dialogButton = (label) => byText(".action-dialog button", label);
    const okButton = () => el(".action-dialog button[data-answer='ok']");
    const toast = () => el(".toast span")?.textContent ?? null;
    const toastKind = () => el(".toast")?.classList.contains("toast-error") ? "error" : "message";
  )JS" + body;
}

// The affirmative button of the question the page asks.
inline void accept(WindowSession& session) {
  auto clicked = session.in_page(page("click(okButton()); return true;"));
  ASSERT_TRUE(clicked.has_value()) << clicked.error();
}

// Waits for the toast to read `text` or show an error, and answers what it said and how.
inline Json wait_for_toast(WindowSession& session, const std::string& text, int ms = 20000) {
  auto shown = session.in_page(
      page("await wait(() => toast() === " + Json(text).dump() + " || toastKind() === 'error', " +
           std::to_string(ms) + ", 'the toast'); return { text: toast(), kind: toastKind() };"),
      std::chrono::milliseconds(ms + 5000));
  EXPECT_TRUE(shown.has_value()) << shown.error();
  return shown.value_or(Json());
}

inline std::string row_selector(const std::string& id) {
  return ".commit-graph-rows [data-row-id='" + id + "'] .commit-subject";
}

// A right-click with the real pointer on the element, once it has stayed in place for a moment
// (a reloading list moves its rows).
inline void right_click(WindowSession& session, FakePointer& pointer, const std::string& selector) {
  auto steady =
      session.in_page(page_script_helpers() + "const selector = " + Json(selector).dump() + R"JS(;
    const top = () => document.querySelector(selector)?.getBoundingClientRect().top ?? null;
    let last = null;
    await wait(() => {
      const now = top();
      const still = now !== null && now === last;
      last = now;
      return still;
    }, 10000, "the row to stay in place");
    await sleep(300);
    return top() === last;
  )JS");
  ASSERT_TRUE(steady.has_value()) << steady.error();
  ScreenPoint point = on_screen(session, selector);
  pointer.click(point.x, point.y, 3);
}

// The same on a commit row's subject.
inline void right_click_row(WindowSession& session, FakePointer& pointer, const std::string& id) {
  right_click(session, pointer, row_selector(id));
}

// Right-clicks the sidebar leaf of a local branch, brought into view first.
inline void right_click_branch(WindowSession& session, FakePointer& pointer,
                               const std::string& branch) {
  const std::string leaf = ".reference-row-button[data-reference='refs/heads/" + branch + "']";
  auto shown = session.in_page(page("(await wait(() => el(" + Json(leaf).dump() +
                                    "), 15000, 'the branch leaf')).scrollIntoView({ block: "
                                    "'center' }); return true;"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  right_click(session, pointer, leaf);
}

// The commands the page called so far, in order.
inline std::vector<std::string> called(WindowSession& session) {
  std::vector<std::string> names;
  std::ifstream log(session.bridge_log());
  for (std::string line; std::getline(log, line);) {
    Json record = Json::parse(line, nullptr, false);
    if (record.is_object()) names.push_back(record.value("command", std::string()));
  }
  return names;
}

inline std::vector<Json> calls_of(WindowSession& session, const std::string& command) {
  std::vector<Json> found;
  std::ifstream log(session.bridge_log());
  for (std::string line; std::getline(log, line);) {
    Json record = Json::parse(line, nullptr, false);
    if (record.is_object() && record.value("command", std::string()) == command) {
      found.push_back(record["args"]);
    }
  }
  return found;
}

inline bool called_any(WindowSession& session, const std::string& command) {
  for (const std::string& name : called(session)) {
    if (name == command) return true;
  }
  return false;
}

// Opens the repository and waits for its history; `selected` is the row selected then, the
// head commit's unless given (a dirty working tree selects the draft row, once the first status
// poll has answered, so the head row can be the selected one for a moment before).
inline void open_repository(WindowSession& session, const std::filesystem::path& path,
                            const std::string& head, const std::string& selected = {}) {
  const std::string expected = selected.empty() ? head : selected;
  wait_for_main_window(session);
  session.queue_chooser_answers({path.string()});
  auto opened = session.in_page(page(R"JS(
    const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
      el(".tab-strip-open"), 15000);
    if (start.classList.contains("tab-strip-open")) click(start);
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
    await wait(() => row()JS" + Json(head).dump() +
                                     R"JS(), 20000, "the history");
    await wait(() => selectedRows().length === 1);
    await wait(() => selectedRows()[0] === )JS" +
                                     Json(expected).dump() +
                                     R"JS(, 10000).catch(() => {});
    return selectedRows();
  )JS"),
                                std::chrono::seconds(30));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, Json::array({expected}));
}

}  // namespace vellumark::e2e
