// The window-wide keyboard shortcuts with real keys, tried as a new user would on a clone of a
// bare file:// remote: Enter on the history opens the commit's first file diff and Escape closes
// only the diff; Ctrl+Shift+P pushes and Ctrl+Shift+S pulls; in a terminal Ctrl+W reaches the
// shell while Ctrl+Shift+D still folds the sidebar; Ctrl+Shift+= makes the text larger; and the
// "Keyboard shortcuts" popover lists the chords with Ctrl, in both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "remote_journey_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string keys_page(const std::string& body) {
  return page(R"JS(
    const overlay = () => el(".review-overlay");
    const terminal = () => el(".terminal-pane-slot:not([hidden]) .terminal-session");
    const screenText = () => [...(terminal()?.querySelectorAll(".xterm-rows > div") ?? [])]
      .map((line) => line.textContent.replace(/\u00a0/g, " ").trimEnd()).join("\n");
    const prompted = () => /[$#]$/.test(screenText().split("\n").filter(Boolean).pop() ?? "");
    const sidebarFolded = () => JSON.parse(localStorage.getItem("vellumark.panel-layout") ?? "{}").sidebarCollapsed === true;
    const popoverRow = (label) => all(".hotkeys-row").find((node) => node.querySelector("dt").textContent === label)
      ?.querySelector("kbd").textContent ?? null;
  )JS" + body);
}

Json in_keys_window(WindowSession& session, const std::string& body) {
  auto done = session.in_page(keys_page(body), 40s);
  if (!done) ADD_FAILURE() << done.error();
  return done.value_or(Json());
}

bool git_reads(const fs::path& folder, const std::vector<std::string>& arguments,
               const std::string& expected) {
  return wait_until([&] { return git(folder, arguments) == expected; }, 30s);
}

TEST(ShortcutJourney, EnterEscapePullPushTerminalKeysTextSizeAndPopover) {
  testing::TempDir place;
  TwoClones clones(place.path());
  const std::string pushed = commit_file(clones.app, "local.txt", "Local commit", 2);
  const Environment shell = {{"SHELL", "/bin/bash"}};
  WindowSession session("shortcuts", shell);
  FakeKeyboard keyboard(session.display());
  FakePointer pointer(session.display());
  ASSERT_TRUE(keyboard.ready() && pointer.ready()) << "the XTest extension could not be loaded";
  resize_window(session, 1280, 800);
  without_automatic_fetch(session);
  open_repository(session, clones.app, pushed);

  // Enter on the focused history row opens its first file; Escape closes only that diff and
  // gives the keys back to the history.
  ScreenPoint head = on_screen(session, row_selector(pushed));
  pointer.click(head.x, head.y);
  in_keys_window(session, R"JS(
    await wait(() => el(".commit-review .commit-file[data-path='local.txt']"), 10000, "the commit's files");
  )JS");
  keyboard.chord({XK_Return});
  Json opened = in_keys_window(session, R"JS(
    await wait(() => overlay(), 10000, "the file diff");
    return el(".review-overlay").getAttribute("aria-label");
  )JS");
  EXPECT_EQ(opened, "Patch of local.txt");
  screenshot(session, "shortcuts-diff-open");
  keyboard.chord({XK_Escape});
  Json closed = in_keys_window(session, R"JS(
    await wait(() => !overlay(), 5000, "the diff to close");
    return { review: !!el(".commit-review"), selected: selectedRows(),
      keysInHistory: document.activeElement === el(".history-list") };
  )JS");
  EXPECT_EQ(closed["review"], true);
  EXPECT_EQ(closed["selected"], Json::array({pushed}));
  EXPECT_EQ(closed["keysInHistory"], true)
      << "the closed diff keeps the keys away from the history";

  // Ctrl+Shift+P pushes the current branch; Ctrl+Shift+S pulls what the other clone pushed.
  // The push asks first, with its button focused.
  keyboard.chord({XK_Control_L, XK_Shift_L, XK_p});
  Json asked = in_keys_window(session, R"JS(
    await wait(() => dialogText(), 10000, "the push question");
    return { text: dialogText(), focused: document.activeElement?.textContent };
  )JS");
  EXPECT_EQ(asked["text"].get<std::string>().rfind("Push 1 commit from main to origin/main?", 0),
            0u)
      << asked.dump();
  EXPECT_EQ(asked["focused"], "Push main");
  keyboard.chord({XK_Return});
  EXPECT_TRUE(git_reads(clones.origin, {"rev-parse", "refs/heads/main"}, pushed));
  git(clones.other, {"pull", "--quiet", "--ff-only"});
  const std::string pulled = commit_file(clones.other, "other.txt", "Other commit", 3);
  git(clones.other, {"push", "--quiet", "origin", "main"});
  // Pull is disabled while the push still runs.
  in_keys_window(session, R"JS(
    await wait(() => el(".sync-actions button[title='Fetch and pull from remote']")?.disabled === false, 20000, "the push to end");
  )JS");
  keyboard.chord({XK_Control_L, XK_Shift_L, XK_s});
  EXPECT_TRUE(git_reads(clones.app, {"rev-parse", "HEAD"}, pulled));
  // The pull ends with its note in a dialog, or with Pull free again.
  in_keys_window(session, R"JS(
    const pull = () => el(".sync-actions button[title='Fetch and pull from remote']");
    await wait(() => dialog() || pull()?.disabled === false, 20000, "the pull to end");
    if (dialog()) click(okButton());
    await wait(() => !dialog() && pull()?.disabled === false, 20000, "the pull's note to close");
  )JS");

  // In a terminal Ctrl+W is the terminal's (cat -v shows it); Ctrl+Shift+D folds the sidebar.
  in_keys_window(session, R"JS(
    click(await wait(() => el("button[aria-label='Add terminal']")));
    await wait(() => terminal() && prompted(), 15000, "the prompt");
  )JS");
  ScreenPoint shell_screen =
      on_screen(session, ".terminal-pane-slot:not([hidden]) .terminal-session");
  pointer.click(shell_screen.x, shell_screen.y);
  Json focused_terminal = in_keys_window(session, R"JS(
    await wait(() => terminal().contains(document.activeElement), 5000, "the terminal's focus");
    return true;
  )JS");
  ASSERT_EQ(focused_terminal, true);
  // The line discipline would take Ctrl+W as word erase; with that off, cat -v shows it.
  keyboard.type("stty werase undef; cat -v");
  keyboard.chord({XK_Return});
  keyboard.chord({XK_Control_L, XK_w});
  keyboard.chord({XK_Return});
  Json typed = in_keys_window(session, R"JS(
    await wait(() => /\n\^W\n/.test(screenText() + "\n"), 10000, "^W in the terminal");
    return { tabs: all(".tab-strip [data-tab-path]").length, inTerminal: terminal().contains(document.activeElement) };
  )JS");
  EXPECT_EQ(typed["tabs"], 1);
  EXPECT_EQ(typed["inTerminal"], true);
  keyboard.chord({XK_Control_L, XK_Shift_L, XK_d});
  Json folded = in_keys_window(session, R"JS(
    await wait(() => sidebarFolded(), 5000, "the folded sidebar");
    return terminal().contains(document.activeElement);
  )JS");
  EXPECT_EQ(folded, true);
  keyboard.chord({XK_Control_L, XK_Shift_L, XK_d});
  in_keys_window(session, "await wait(() => !sidebarFolded(), 5000, 'the sidebar back');");

  // Ctrl+Shift+= makes the text one size larger.
  keyboard.chord({XK_Control_L, XK_Shift_L, XK_equal});
  Json larger = in_keys_window(session, R"JS(
    await wait(() => localStorage.getItem("vellumark.ui-size") === "m", 5000, "the larger text");
    return localStorage.getItem("vellumark.ui-size");
  )JS");
  EXPECT_EQ(larger, "m");

  // The keys the window took never reached the shell: cat still reads (no end of input from
  // Ctrl+Shift+D) and what it printed since ^W is only the line typed now.
  keyboard.type("still-here");
  keyboard.chord({XK_Return});
  Json after_window_keys = in_keys_window(session, R"JS(
    await wait(() => /\nstill-here\nstill-here\n/.test(screenText() + "\n"), 10000, "cat echoing the line");
    const lines = screenText().split("\n").filter(Boolean);
    return lines.slice(lines.lastIndexOf("^W") + 1);
  )JS");
  EXPECT_EQ(after_window_keys, Json::parse(R"(["still-here","still-here"])"));
  // Ctrl+C and Ctrl+L are the terminal's: cat ends and the shell clears the screen.
  keyboard.chord({XK_Control_L, XK_c});
  in_keys_window(session, "await wait(() => prompted(), 5000, 'the prompt after Ctrl+C');");
  keyboard.chord({XK_Control_L, XK_l});
  in_keys_window(session, R"JS(
    await wait(() => prompted() && screenText().split("\n").filter(Boolean).length === 1, 5000, "the cleared screen");
  )JS");

  // The popover lists the chords with Ctrl for the Command key, in both themes.
  Json listed = in_keys_window(session, R"JS(
    click(el("button[aria-label='Keyboard shortcuts']"));
    await wait(() => el(".hotkeys-popover"), 5000, "the shortcuts popover");
    return { sections: all(".hotkeys-section h3").map((node) => node.textContent),
             close: popoverRow("Close the focused agent, terminal, or repository tab"),
             tabs: popoverRow("Move between repository tabs"),
             refresh: popoverRow("Refresh local branches, tags, and references"),
             ctrlR: all(".hotkeys-row kbd").filter((node) => node.textContent.split(" / ").includes("Ctrl+R")).length,
             macGlyphs: all(".hotkeys-row kbd").filter((node) => /[⌘⇧⌥]/.test(node.textContent)).length };
  )JS");
  EXPECT_EQ(listed["sections"], Json::parse(R"(["Global","Graph","Review"])"));
  EXPECT_EQ(listed["close"], "Ctrl+W");
  EXPECT_EQ(listed["tabs"], "Ctrl+Shift+[ / Ctrl+Shift+]");
  // Without a recomposition running Ctrl+R only refreshes, and it is listed once.
  EXPECT_EQ(listed["refresh"], "Ctrl+R");
  EXPECT_EQ(listed["ctrlR"], 1);
  EXPECT_EQ(listed["macGlyphs"], 0);
  screenshot(session, "shortcuts-popover-dark");
  in_keys_window(session, R"JS(
    click(el("button[aria-label='Settings']"));
    await wait(() => el(".settings-popover") && !el(".hotkeys-popover"), 5000, "settings instead");
    click(await wait(() => byText(".settings-popover button", "Light"), 5000, "the Light choice"));
    await wait(() => document.documentElement.dataset.theme === "light", 5000, "the light theme");
    click(el("button[aria-label='Keyboard shortcuts']"));
    await wait(() => el(".hotkeys-popover") && !el(".settings-popover"), 5000, "shortcuts instead");
  )JS");
  screenshot(session, "shortcuts-popover-light");
  keyboard.chord({XK_Escape});
  in_keys_window(session,
                 "await wait(() => !el('.hotkeys-popover'), 5000, 'the popover to close');");
}

}  // namespace
}  // namespace vellumark::e2e
