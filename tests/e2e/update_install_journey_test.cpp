// An update offered, installed and restarted into, as a user does it in the real window: a copy
// of the test program runs from a folder of its own, the loopback HTTPS server of the update
// tests offers a signed newer build (the same program reporting 1.1.4), the title bar's button
// installs it, and the program starts again from the same path as the new version, whose
// installed notes open once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "update_server_steps.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vellumark::testing::HttpsAnswer;
using vellumark::testing::read_file;

// The built program without its debug sections: the same code in a fourteenth of the bytes, so
// the release the server sends stays small.
void copy_stripped(const fs::path& from, const fs::path& to) {
  auto stripped = vellumark::testing::run_program(
      {"/usr/bin/objcopy", "--strip-debug", from.string(), to.string()});
  ASSERT_EQ(stripped.exit_status, 0) << stripped.err;
}

std::optional<ino_t> inode_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_ino;
}

// The process running the file at `program` (the one WebDriver started from it).
std::optional<int> process_running(const fs::path& program) {
  std::optional<ino_t> wanted = inode_of(program);
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (inode_of(entry.path() / "exe") == wanted) return std::stoi(name);
  }
  return std::nullopt;
}

Json in_update_window(WindowSession& session, const std::string& body) {
  auto done = session.in_page(page_script_helpers() + body, 30s);
  if (!done) ADD_FAILURE() << done.error();
  return done.value_or(Json());
}

TEST(UpdateInstallJourney, AnOfferedUpdateIsInstalledRestartedIntoAndItsNotesOpenOnce) {
  vellumark::testing::TempDir place;
  fs::path program = place / "install" / "vellumark";
  fs::create_directories(program.parent_path());
  copy_stripped(automation_program(), program);
  copy_stripped(automation_next_program(), place / "release");
  std::string release = read_file(place / "release");

  TestUpdateServer updates(place.path());
  updates.offer("- Verified installs\n- Faster history", release);
  // The usage report the page sends before it restarts is never answered, so the page holds the
  // restart for its few seconds and the installing state can be seen.
  updates.server().answer(
      "/telemetry/ping", HttpsAnswer{.status = 200, .headers = {}, .body = "{}", .stall_after = 0});

  vellumark::testing::TempDir home;
  Environment update_server = updates.environment();
  Environment running_older = update_server;
  running_older["VELLUMARK_TEST_VERSION"] = "1.1.3";
  std::optional<ino_t> before = inode_of(program);
  {
    WindowSession session("update-install", home.path(), running_older, program);
    FakePointer pointer(session.display());
    ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
    wait_for_main_window(session);
    std::optional<int> pid = process_running(program);
    ASSERT_TRUE(pid.has_value());

    // The start-up check finds the release; the title bar offers it.
    Json offered = in_update_window(session, R"JS(
      const button = await wait(() => el(".app-update-button"), 20000, "the update button");
      return { name: button.getAttribute("aria-label"),
               label: button.querySelector(".app-update-label").textContent,
               offers: button.querySelector(".app-update-version").textContent,
               version: await ipc.invoke("plugin:app|version", {}) };
    )JS");
    EXPECT_EQ(offered["name"], "Install Vellumark 1.1.4");
    EXPECT_EQ(offered["label"], "Install update");
    EXPECT_EQ(offered["offers"], "1.1.4");
    EXPECT_EQ(offered["version"], "1.1.3");
    screenshot(session, "update-offered-dark");
    // The offer in the light theme too, then back to dark for the installation.
    const auto choose_theme = [&](const std::string& choice, const std::string& theme) {
      in_update_window(session, "const choice = '" + choice + "', theme = '" + theme + "';" + R"JS(
        click(el("button[aria-label='Settings']"));
        click(await wait(() => byText(".settings-popover button", choice), 5000, "the " + choice + " choice"));
        await wait(() => document.documentElement.dataset.theme === theme, 5000, "the theme");
        click(el("button[aria-label='Settings']"));
        await wait(() => !el(".settings-popover"), 5000, "the settings to close");
      )JS");
    };
    choose_theme("Light", "light");
    screenshot(session, "update-offered-light");
    choose_theme("Dark", "dark");
    // The new version starts in the light theme, for the other screenshots.
    in_update_window(session, R"JS(localStorage.setItem("vellumark.appearance", "light");)JS");

    ScreenPoint button = on_screen(session, ".app-update-button");
    pointer.click(button.x, button.y);
    Json installing = in_update_window(session, R"JS(
      const button = await wait(() => el("[aria-label='Installing update']"), 10000, "installing");
      return { disabled: button.disabled, label: button.querySelector(".app-update-label").textContent };
    )JS");
    EXPECT_EQ(installing["disabled"], true);
    EXPECT_EQ(installing["label"], "Installing update");
    screenshot(session, "update-installing-dark");

    // The same process now runs the new file at the same path, and the old one is gone once the
    // new version has started.
    EXPECT_TRUE(wait_until(
        [&] {
          return inode_of(fs::path("/proc") / std::to_string(*pid) / "exe") == inode_of(program) &&
                 inode_of(program) != before;
        },
        60s))
        << "the program did not start again from its new file";
    EXPECT_TRUE(read_file(program) == release) << "the installed file is not the release";
    EXPECT_TRUE(wait_until([&] { return !fs::exists(program.string() + ".previous"); }, 30s));
    EXPECT_FALSE(fs::exists(program.string() + ".download"));
    EXPECT_EQ(updates.server().requests_to("/releases/1.1.4/vellumark"), 1u);
  }

  // The program on that path is the new version: it says so, and shows what the update brought
  // once, in the theme chosen before.
  WindowSession again("update-installed", home.path(), update_server, program);
  wait_for_main_window(again);
  Json notes = in_update_window(again, R"JS(
    const popover = await wait(() => el("[aria-label='Installed update changes']"), 15000, "the notes");
    await wait(() => document.documentElement.dataset.theme === "light", 5000, "the light theme");
    return { version: await ipc.invoke("plugin:app|version", {}),
             title: popover.querySelector("h3").textContent,
             items: all("[aria-label='Installed update changes'] li").map((item) => item.textContent) };
  )JS");
  EXPECT_EQ(notes["version"], "1.1.4");
  EXPECT_EQ(notes["title"], "Updated to Vellumark 1.1.4");
  EXPECT_EQ(notes["items"], Json::array({"Verified installs", "Faster history"}));
  screenshot(again, "update-installed-notes-light");
  in_update_window(again, R"JS(
    click(el("button[aria-label='Close installed update changes']"));
    await wait(() => !el("[aria-label='Installed update changes']"), 5000, "the notes to close");
    setTimeout(() => location.reload(), 50);
    return null;
  )JS");
  std::this_thread::sleep_for(1500ms);
  Json shown_again = in_update_window(again, R"JS(
    await wait(() => el(".titlebar"), 10000, "the title bar");
    await sleep(2000);
    return !!el("[aria-label='Installed update changes']") || !!el(".app-update-button");
  )JS");
  EXPECT_EQ(shown_again, false);
}

}  // namespace
}  // namespace vellumark::e2e
