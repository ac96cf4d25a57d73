#pragma once

// What the journeys through remotes share: a bare file:// origin with two clones, the page's
// helpers for banners, dialogs and toasts, and steps that fail the journey where they fail.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "action_journey_steps.h"
#include "fake_pointer.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {

// A bare origin with main ("First commit"), the clone the window opens ("app") and a second
// clone ("other") that moves origin behind the window's back.
struct TwoClones {
  explicit TwoClones(const std::filesystem::path& place)
      : origin(place / "origin.git"), app(place / "app"), other(place / "other") {
    git(place, {"init", "--quiet", "--bare", "--initial-branch=main", origin.string()});
    init_fixture_repository(other);
    first = commit_file(other, "README.md", "First commit", 1);
    git(other, {"remote", "add", "origin", url()});
    git(other, {"push", "--quiet", "-u", "origin", "main"});
    git(place, {"clone", "--quiet", url(), app.string()});
    git(app, {"config", "user.name", "Fixture"});
    git(app, {"config", "user.email", "fixture@example.invalid"});
  }
  std::string url() const { return "file://" + origin.string(); }
  std::string at_origin(const std::string& branch) const {
    return git(origin, {"rev-parse", "refs/heads/" + branch});
  }
  std::filesystem::path origin;
  std::filesystem::path app;
  std::filesystem::path other;
  std::string first;
};

inline std::string sync_page(const std::string& body) {
  return page(R"JS(
    const titleButton = (title) => el(`.sync-actions button[title='${title}']`);
    const banner = (prompt) => el(`.sync-banner[data-prompt='${prompt}']`);
    const bannerText = (prompt) => banner(prompt)?.querySelector(".sync-banner-text").textContent ?? null;
    const remoteNames = () => all("[data-section-id='remotes'] [data-remote]").map((node) => node.dataset.remote);
    const field = (label) => all(".remote-dialog .dialog-field").find((node) => node.firstChild.textContent === label)?.querySelector("input");
    // Answers the question shown now with its OK and gives its text.
    const answer = async (what) => {
      await wait(() => dialog(), 20000, what);
      const text = dialogText();
      click(okButton());
      await wait(() => !dialog() || dialogText() !== text, 5000, "the dialog to close");
      return text;
    };
    // Presses a banner's or dialog's button once it can be pressed (the action that opened it
    // may still be finishing).
    const press = async (selector, label) => click(await wait(() => {
      const button = byText(selector, label);
      return button && !button.disabled ? button : null;
    }, 20000, label));
    const toastAfter = async (what) => {
      await wait(() => toast(), 30000, what);
      return { text: toast(), kind: toastKind(), details: el(".toast-details pre")?.textContent ?? null,
               buttons: all(".toast-way-out").map((node) => node.textContent) };
    };
  )JS" + body);
}

// One step of a journey in the page and its answer; a step that fails ends the journey there.
inline Json step(WindowSession& session, const std::string& body, std::chrono::seconds within) {
  auto done = session.in_page(sync_page(body), within);
  if (!done) throw std::runtime_error(done.error());
  return *done;
}

// No automatic fetch: every fetch of these journeys is one the user started.
inline void without_automatic_fetch(WindowSession& session) {
  wait_for_main_window(session);
  auto stored = session.in_page(
      "localStorage.setItem('vellumark.auto-fetch-interval-minutes', '0'); return true;");
  ASSERT_TRUE(stored.has_value()) << stored.error();
}

inline void dismiss_toast(WindowSession& session) {
  auto cleared = session.in_page(
      page("const close = el('.toast button'); if (close) click(close); await wait(() => "
           "!toast(), 12000, 'no toast'); return true;"),
      std::chrono::seconds(20));
  ASSERT_TRUE(cleared.has_value()) << cleared.error();
}

inline std::string leaf(const std::string& full_name) {
  return ".reference-tree [data-reference='" + full_name + "'] .reference-name";
}

// Opens the leaf's menu with the real pointer and chooses `entry` (inside `submenu` when given).
inline void choose_on_leaf(WindowSession& session, FakePointer& pointer,
                           const std::string& full_name, const std::string& entry,
                           const std::string& submenu = {}) {
  // A short tag section scrolls: the leaf is brought into view first, as the user would.
  step(session, "const selector = " + Json(leaf(full_name)).dump() + R"JS(;
    (await wait(() => el(selector), 15000, selector)).scrollIntoView({ block: "center" });
    return true;
  )JS",
       std::chrono::seconds(20));
  right_click(session, pointer, leaf(full_name));
  step(session,
       "const submenu = " + Json(submenu).dump() + ", entry = " + Json(entry).dump() + R"JS(;
    if (submenu) click(await wait(() => menuItem(submenu), 5000, "the submenu " + submenu));
    const found = await wait(() => menuItem(entry), 5000).catch(() => null);
    if (!found) throw new Error(`no ${entry} among ${all(".commit-menu button").map((node) => node.textContent.trim()).join(" | ")}`);
    click(found);
    return true;
  )JS",
       std::chrono::seconds(10));
}

// A journey over two clones in one window, with the real pointer.
class TwoClonesJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  }
  void open() { open_repository(session, clones.app, git(clones.app, {"rev-parse", "HEAD"})); }

  testing::TempDir place;
  TwoClones clones{place.path()};
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  FakePointer pointer{session.display()};
};

}  // namespace vellumark::e2e
