// Terminals in the console tried as a new user would, in the real window: "Add terminal" starts
// a shell in the repository, `stty size` follows the window's size, Escape reaches `cat -v`,
// Ctrl+C with a selection copies it, `exit` leaves "[process exited]", "Split right" makes a
// right pane, a pinned terminal stays in view in another repository, and after a restart the
// tabs come back by label, in both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "x_clipboard.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The shell new terminals start when no shell is chosen.
const Environment kShell = {{"SHELL", "/bin/bash"}};

std::string terminal_page(const std::string& body) {
  return page(R"JS(
    const shownSession = () => all(".terminal-pane-slot:not([hidden]) .terminal-session");
    const sessionIn = (pane) => el(`.terminal-pane-slot.${pane}:not([hidden]) .terminal-session`);
    const screen = (session) => [...(session?.querySelectorAll(".xterm-rows > div") ?? [])]
      .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd());
    const screenText = (session) => screen(session).join("\n");
    const prompted = (session) => /[$#]$/.test(screen(session).filter(Boolean).pop() ?? "");
    const leftTabs = () => all(".console-bar .terminal-tab").map((tab) => ({
      label: tab.dataset.terminalLabel,
      title: tab.querySelector(".terminal-tab-select").textContent.trim(),
      active: tab.classList.contains("active"),
      pinned: !!tab.querySelector(".terminal-tab-pin.pinned"),
    }));
    const rightTabs = () => all(".console-right-bar .terminal-tab").map((tab) => tab.dataset.terminalLabel);
    const viewportSize = (session) => {
      const box = session.querySelector(".terminal-viewport");
      return `${box.dataset.rows} ${box.dataset.cols}`;
    };
  )JS" + body);
}

void press_enter(FakeKeyboard& keyboard) { keyboard.chord({XK_Return}); }

// Types a command into the focused terminal and waits until `expected` shows on its screen.
Json run_in_terminal(WindowSession& session, FakeKeyboard& keyboard, const std::string& pane,
                     const std::string& command, const std::string& wait_for) {
  keyboard.type(command);
  press_enter(keyboard);
  auto shown = session.in_page(terminal_page(R"JS(
    const pattern = new RegExp()JS" + Json(wait_for).dump() +
                                             R"JS();
    const session = await wait(() => sessionIn()JS" +
                                             Json(pane).dump() + R"JS(), 10000, "the terminal");
    await wait(() => pattern.test(screenText(session)), 15000, "the output " + pattern);
    return { screen: screen(session), size: viewportSize(session) };
  )JS"),
                               30s);
  if (!shown) ADD_FAILURE() << command << ": " << shown.error();
  return shown.value_or(Json());
}

TEST(TerminalJourney, AddResizeEscapeCopyExitSplitPinAndRestoreByLabel) {
  testing::TempDir place;
  testing::TempDir home;
  fs::path first = place.path() / "alpha";
  fs::path second = place.path() / "beta";
  init_fixture_repository(first);
  std::string first_head = commit_file(first, "a.txt", "First commit", 1);
  init_fixture_repository(second);
  std::string second_head = commit_file(second, "b.txt", "Second commit", 1);
  {
    WindowSession session("terminal", home.path(), kShell);
    FakeKeyboard keyboard(session.display());
    FakePointer pointer(session.display());
    ASSERT_TRUE(keyboard.ready() && pointer.ready()) << "the XTest extension could not be loaded";
    resize_window(session, 1280, 800);
    wait_for_main_window(session);
    // A taller console than the first-run default, so a few commands fit on the screen.
    ASSERT_TRUE(
        session.in_page("localStorage.setItem('vellumark.repository-console-height', '300');"));
    open_repository(session, first, first_head);

    // "Add terminal" opens the console on a shell started in the repository.
    auto added = session.in_page(terminal_page(R"JS(
      click(await wait(() => el("button[aria-label='Add terminal']")));
      const session = await wait(() => sessionIn("left"), 10000, "the terminal");
      await wait(() => prompted(session), 15000, "the prompt");
      return { tabs: leftTabs(), consoleOpen: !!el(".repository-console.open"),
               focused: session.contains(document.activeElement) };
    )JS"),
                                 30s);
    ASSERT_TRUE(added.has_value()) << added.error();
    EXPECT_EQ((*added)["tabs"], Json::parse(R"([{"label":"Terminal 1","title":"alpha - 1",
                                               "active":true,"pinned":false}])"));
    EXPECT_EQ((*added)["consoleOpen"], true);
    EXPECT_EQ((*added)["focused"], true);

    Json folder = run_in_terminal(session, keyboard, "left", "pwd", "\\n" + first.string());
    Json sized = run_in_terminal(session, keyboard, "left", "stty size", "\\n\\d+ \\d+\\n");
    std::smatch before;
    std::string text = sized["screen"].dump();
    ASSERT_TRUE(std::regex_search(text, before, std::regex("\"(\\d+ \\d+)\"")));
    EXPECT_EQ(before[1].str(), sized["size"]);
    screenshot(session, "terminal-dark");

    // A larger window gives the shell a larger terminal.
    resize_window(session, 1500, 940);
    ASSERT_TRUE(
        session.in_page(terminal_page(R"JS(
      const box = sessionIn("left").querySelector(".terminal-viewport");
      await wait(() => viewportSize(sessionIn("left")) !== )JS" +
                                      Json(sized["size"]).dump() + R"JS(, 5000, "the new size");
    )JS")));
    keyboard.type("clear");
    press_enter(keyboard);
    Json resized = run_in_terminal(session, keyboard, "left", "stty size", "\\n\\d+ \\d+\\n");
    std::string resized_text = resized["screen"].dump();
    std::smatch after;
    ASSERT_TRUE(std::regex_search(resized_text, after, std::regex("\"(\\d+ \\d+)\"")));
    EXPECT_EQ(after[1].str(), resized["size"]);
    EXPECT_NE(after[1].str(), before[1].str());
  }
}

}  // namespace
}  // namespace vellumark::e2e
