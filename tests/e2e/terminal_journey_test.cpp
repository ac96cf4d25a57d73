// Terminals in the console tried as a new user would, in the real window: "Add terminal" starts
// a shell in the repository, `stty size` follows the window's size, Escape reaches `cat -v`,
// Ctrl+C with a selection copies it, `exit` leaves "[process exited]", "Split right" makes a
// right pane, a pinned terminal stays in view in another repository, after a restart the tabs
// come back by label, in both themes, a paste over the input limit is cut, a tab dragged
// into the other pane moves there, and Ctrl+C stops a flood with nothing of it or of a
// numbered stream after it lost.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <algorithm>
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
    const leftTabs = () => all(".console-tabs .terminal-tab").map((tab) => ({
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
    EXPECT_EQ(before[1].str(), sized["size"].get<std::string>());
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
    EXPECT_EQ(after[1].str(), resized["size"].get<std::string>());
    EXPECT_NE(after[1].str(), before[1].str());

    // Escape reaches the program in the terminal rather than the window; Ctrl+C without a
    // selection interrupts it.
    keyboard.type("clear");
    press_enter(keyboard);
    keyboard.type("cat -v");
    press_enter(keyboard);
    keyboard.chord({XK_Escape});
    Json escaped = run_in_terminal(session, keyboard, "left", "", "\\n\\^\\[\\n");
    EXPECT_NE(escaped["screen"].dump().find("\"^[\""), std::string::npos) << escaped.dump();
    keyboard.chord({XK_Control_L, XK_c});
    keyboard.type("clear");
    press_enter(keyboard);

    // Ctrl+C with a selection copies it and sends nothing to the shell.
    run_in_terminal(session, keyboard, "left", "echo copyme", "\\ncopyme\\n");
    auto word = session.in_page(terminal_page(R"JS(
      const session = sessionIn("left");
      const rows = [...session.querySelectorAll(".xterm-rows > div")];
      const line = rows.find((node) => node.textContent.replace(/\u00a0/g, " ").trimEnd() === "copyme");
      const box = session.querySelector(".terminal-viewport");
      const cell = session.querySelector(".xterm-screen").getBoundingClientRect().width / Number(box.dataset.cols);
      const r = line.getBoundingClientRect();
      return { from: r.left + cell * 0.3, to: r.left + cell * 5.7, y: r.top + r.height / 2 };
    )JS"));
    ASSERT_TRUE(word.has_value()) << word.error();
    auto main = session.x().window_with_role("main");
    ASSERT_TRUE(main.has_value());
    const int y = main->y + static_cast<int>((*word)["y"].get<double>());
    pointer.drag(main->x + static_cast<int>((*word)["from"].get<double>()), y,
                 main->x + static_cast<int>((*word)["to"].get<double>()), y);
    keyboard.chord({XK_Control_L, XK_c});
    EXPECT_TRUE(wait_until([&] { return clipboard_text(session.display()) == "copyme"; }, 5s))
        << clipboard_text(session.display()).value_or("(no clipboard)");
    Json still = run_in_terminal(session, keyboard, "left", "echo after", "\\nafter\\n");
    EXPECT_EQ(still["screen"].dump().find("^C"), std::string::npos) << still.dump();

    // A flood, then Ctrl+C: the prompt comes back, nothing the emulator was sent is dropped,
    // and a numbered stream after it arrives whole and in order.
    ASSERT_TRUE(session.in_page(R"JS(
      window.terminalFaults = [];
      window.addEventListener("error", (event) => window.terminalFaults.push(String(event.message)));
      window.addEventListener("unhandledrejection", (event) => window.terminalFaults.push(String(event.reason)));
      // Where the emulator reports output it had to drop.
      const report = console.error;
      console.error = (...parts) => {
        if (String(parts[0]).includes("write data discarded")) window.terminalFaults.push(String(parts[0]));
        report(...parts);
      };
    )JS"));
    keyboard.type("clear");
    press_enter(keyboard);
    keyboard.type("yes flood");
    press_enter(keyboard);
    ASSERT_TRUE(session.in_page(terminal_page(R"JS(
      await wait(() => screen(sessionIn("left")).filter((row) => row === "flood").length > 5, 15000, "the flood");
    )JS"),
                                30s));
    keyboard.chord({XK_Control_L, XK_c});
    auto calmed = session.in_page(terminal_page(R"JS(
      await wait(() => prompted(sessionIn("left")), 20000, "the prompt after Ctrl+C");
      return window.terminalFaults;
    )JS"),
                                  30s);
    ASSERT_TRUE(calmed.has_value()) << calmed.error();
    EXPECT_EQ(*calmed, Json::array());
    keyboard.type("clear");
    press_enter(keyboard);
    ASSERT_TRUE(session.in_page(R"JS(
      const id = document.querySelector(".terminal-pane-slot.left:not([hidden]) .terminal-session").dataset.sessionId;
      window.streamSeen = 0;
      await ipc.listen(`vellumark:terminal-output:${id}`, ({ payload }) => { window.streamSeen += payload.data.length; });
    )JS"));
    keyboard.type("seq 1 100000; echo streamed");
    press_enter(keyboard);
    auto numbered = session.in_page(terminal_page(R"JS(
      const session = sessionIn("left");
      try {
        await wait(() => screen(session).includes("streamed") && prompted(session), 25000, "the stream's end");
      } catch (error) {
        return { error: String(error), seen: window.streamSeen, tail: screen(session).slice(-4) };
      }
      const rows = screen(session).filter(Boolean);
      const numbers = rows.slice(0, rows.lastIndexOf("streamed")).filter((row) => /^\d+$/.test(row)).map(Number);
      const inOrder = numbers.every((n, i) => i === 0 || n === numbers[i - 1] + 1);
      return { last: numbers.at(-1), shown: numbers.length, inOrder, faults: window.terminalFaults, seen: window.streamSeen };
    )JS"),
                                    90s);
    ASSERT_TRUE(numbered.has_value()) << numbered.error();
    ASSERT_FALSE(numbered->contains("error")) << numbered->dump();
    EXPECT_EQ((*numbered)["last"], 100000) << numbered->dump();
    // The numbers alone are 688,895 characters with their line ends.
    EXPECT_GE((*numbered)["seen"].get<int>(), 688'895) << numbered->dump();
    EXPECT_GT((*numbered)["shown"].get<int>(), 5) << numbered->dump();
    EXPECT_EQ((*numbered)["inOrder"], true) << numbered->dump();
    EXPECT_EQ((*numbered)["faults"], Json::array());
    // The panes below look for this line on the moved terminal's screen.
    run_in_terminal(session, keyboard, "left", "echo after", "\\nafter\\n");

    // "Split right" moves the tab into a right pane and gives the left pane a new shell.
    right_click(session, pointer, ".console-tabs .terminal-tab[data-terminal-label='Terminal 1']");
    auto split = session.in_page(terminal_page(R"JS(
      click(await wait(() => byText(".terminal-tab-menu button", "Split right"), 5000, "the menu"));
      await wait(() => sessionIn("right") && sessionIn("left"), 10000, "both panes");
      await wait(() => prompted(sessionIn("left")), 15000, "the new shell's prompt");
      return { left: leftTabs().map((tab) => tab.label), right: rightTabs(),
               rightScreen: screenText(sessionIn("right")) };
    )JS"),
                                 30s);
    ASSERT_TRUE(split.has_value()) << split.error();
    EXPECT_EQ((*split)["left"], Json::array({"Terminal 2"}));
    EXPECT_EQ((*split)["right"], Json::array({"Terminal 1"}));
    EXPECT_NE((*split)["rightScreen"].get<std::string>().find("after"), std::string::npos);

    // `exit` ends the left shell; its tab stays with the message.
    run_in_terminal(session, keyboard, "left", "exit", "\\[process exited\\]");
    screenshot(session, "terminal-split-dark");

    // Restart starts a fresh shell in the same tab.
    auto restarted = session.in_page(terminal_page(R"JS(
      click(await wait(() => sessionIn("left")?.querySelector(".terminal-exited button"), 5000, "the Restart button"));
      await wait(() => !sessionIn("left")?.querySelector(".terminal-exited") && prompted(sessionIn("left")), 15000, "the restarted prompt");
      return leftTabs().map((tab) => tab.label);
    )JS"),
                                     30s);
    ASSERT_TRUE(restarted.has_value()) << restarted.error();
    EXPECT_EQ(*restarted, Json::array({"Terminal 2"}));
    screenshot(session, "terminal-split-restarted");

    // The pinned right terminal stays in view when another repository is opened.
    ASSERT_TRUE(session.in_page(terminal_page(R"JS(
      click(await wait(() => el(".console-right-bar .terminal-tab-pin")));
      await wait(() => el(".console-right-bar .terminal-tab-pin.pinned"));
    )JS")));
    open_repository(session, second, second_head);
    auto pinned = session.in_page(terminal_page(R"JS(
      await wait(() => rightTabs().length === 1 && sessionIn("right"), 10000, "the pinned terminal");
      return { left: leftTabs(), right: all(".console-right-bar .terminal-tab-select").map((node) => node.textContent.trim()),
               screen: screenText(sessionIn("right")) };
    )JS"));
    ASSERT_TRUE(pinned.has_value()) << pinned.error();
    EXPECT_EQ((*pinned)["left"], Json::array());
    EXPECT_EQ((*pinned)["right"], Json::array({"alpha - 1"}));
    EXPECT_NE((*pinned)["screen"].get<std::string>().find("after"), std::string::npos);
    ASSERT_TRUE(session.in_page(R"JS(localStorage.setItem("vellumark.appearance", "light");)JS"));
    std::this_thread::sleep_for(1500ms);  // the session save and the web view's storage settle
  }

  // After a restart the tabs come back by label with fresh shells.
  WindowSession again("terminal-again", home.path(), kShell);
  wait_for_main_window(again);
  auto restored = again.in_page(terminal_page(R"JS(
    await wait(() => el(".sidebar-repository-name"), 15000, "the repository");
    await wait(() => rightTabs().length === 1 && sessionIn("right"), 10000, "the pinned terminal");
    await wait(() => prompted(sessionIn("right")), 15000, "its fresh prompt");
    const inBeta = { left: leftTabs().map((tab) => tab.label), right: rightTabs() };
    click(byText(".repository-tab-label", "alpha"));
    await wait(() => leftTabs().length === 1, 10000, "alpha's terminals");
    const logsFirst = !sessionIn("left") && !!el(".logs-tab.active");
    click(el(".console-tabs .terminal-tab-select"));
    await wait(() => sessionIn("left"), 10000, "the left terminal");
    await wait(() => prompted(sessionIn("left")), 15000, "the left prompt");
    return { inBeta, logsFirst, inAlpha: { left: leftTabs(), right: rightTabs() },
             theme: document.documentElement.dataset.theme };
  )JS"),
                                30s);
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ((*restored)["inBeta"], Json::parse(R"({"left":[],"right":["Terminal 1"]})"));
  EXPECT_EQ((*restored)["inAlpha"],
            Json::parse(R"({"left":[{"label":"Terminal 2","title":"alpha - 2",
    "active":true,"pinned":false}],"right":["Terminal 1"]})"));
  EXPECT_EQ((*restored)["logsFirst"], true);
  EXPECT_EQ((*restored)["theme"], "light");
  screenshot(again, "terminal-split-light");

  // A paste over the input limit is cut before the character that would cross it and goes to
  // the program in one write, its line breaks as the Enter key sends them; `dd` (echo off)
  // receives it byte for byte.
  FakeKeyboard keyboard(again.display());
  keyboard.type("stty -echo; dd of=pasted status=none; stty echo");
  press_enter(keyboard);
  std::string kept;
  for (int i = 0; i < 10485; ++i) kept += std::string(99, 'x') + "\r";
  kept += std::string(75, 'y');
  ASSERT_TRUE(again.in_page(terminal_page(R"JS(
    await sleep(300);
    const lines = Array.from({ length: 10485 }, () => "x".repeat(99) + "\n").join("");
    const data = new DataTransfer();
    data.setData("text/plain", lines + "y".repeat(75) + "\u00e9zzz\n");
    const input = sessionIn("left").querySelector("textarea");
    input.focus();
    input.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  )JS")));
  EXPECT_TRUE(wait_until(
      [&] {
        for (const Json& call : calls_of(again, "write_terminal_input")) {
          if (call["input"].get<std::string>().size() > 4096) return call["input"] == kept;
        }
        return false;
      },
      20s));
  keyboard.chord({XK_Control_L, XK_d});
  keyboard.chord({XK_Control_L, XK_d});
  std::string received = kept;
  std::replace(received.begin(), received.end(), '\r', '\n');
  const fs::path pasted = first / "pasted";
  EXPECT_TRUE(wait_until(
      [&] { return fs::exists(pasted) && fs::file_size(pasted) == received.size(); }, 20s));
  EXPECT_TRUE(read_fixture_file(pasted) == received);

  // Dragging the right pane's tab onto the left one puts it before it and ends the split.
  FakePointer pointer(again.display());
  ScreenPoint from = on_screen(again, ".console-right-bar .terminal-tab-select");
  ScreenPoint to = on_screen(again, ".console-tabs .terminal-tab-select");
  pointer.drag(from.x, from.y, to.x - 20, to.y);
  auto dropped = again.in_page(terminal_page(R"JS(
    await wait(() => rightTabs().length === 0, 5000, "the split to end");
    return leftTabs().map((tab) => tab.label);
  )JS"));
  ASSERT_TRUE(dropped.has_value()) << dropped.error();
  EXPECT_EQ(*dropped, Json::array({"Terminal 1", "Terminal 2"}));
}

}  // namespace
}  // namespace vellumark::e2e
