// The desktop programs in the real window, tried as a new user would: "Open in IDE" with no IDE
// set says so and opens Settings → Tools; the IDE and shell fields there pick from what the
// backend found (again after a tool refresh); the sidebar, expanded and as a rail, then starts a
// recorder IDE on the tool search path, and "Open folder" and a web link reach the desktop's
// default program through GIO's launcher, a recorder made the default in a private XDG folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "git_command/git_test_support.h"
#include "journey_steps.h"
#include "page_script.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::quoted;
using testing::write_script;

std::string desktop_page(const std::string& body) {
  return page(R"JS(
    const ideField = () => all(".combo-box-field").find((f) => f.querySelector("label").textContent === "Open in IDE");
    const shellField = () => all(".combo-box-field").find((f) => f.querySelector("label").textContent === "Terminal shell");
    const help = (field) => field().querySelector("p").textContent;
    const input = (field) => field().querySelector("input");
    const listed = (field) => [...field().querySelectorAll("[role='option'] .combo-box-name")].map((o) => o.textContent);
    const stored = (name) => localStorage.getItem(name);
    const press = (target, name) => key(target, name);
    const sidebarButton = (label) => el(`.repository-sidebar [aria-label='${label}']`);
    const toolsShown = () => el(".settings-content")?.dataset.section === "tools" && ideField() && shellField();
  )JS" + body);
}

// Lines of a recorder's log, once it holds at least `count`.
std::vector<std::string> logged_lines(const fs::path& log, std::size_t count) {
  std::vector<std::string> lines;
  wait_until(
      [&] {
        lines.clear();
        std::string text = fs::exists(log) ? read_fixture_file(log) : "";
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1) {
          lines.push_back(text.substr(at, end - at));
        }
        return lines.size() >= count;
      },
      10s);
  return lines;
}

class DesktopJourney : public ::testing::Test {
 protected:
  DesktopJourney() {
    init_fixture_repository(repository());
    head_ = commit_file(repository(), "README.md", "First commit", 1);
    fs::create_directories(bin());
    write_ide(bin() / "code");
    // The desktop's default for links, folders and text: a recorder, through GIO's own lookup.
    write_script(place_ / "opener", "printf '%s\\n' \"$1\" >> " + quoted(opened()) + "\n");
    write_fixture_file(
        home_ / ".local/share/applications/recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + (place_ / "opener").string() +
            " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
            "inode/directory;text/plain;\n");
    write_fixture_file(home_ / ".config/mimeapps.list",
                       "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
                       "x-scheme-handler/https=recorder.desktop\n"
                       "inode/directory=recorder.desktop\ntext/plain=recorder.desktop\n");
  }

  // An IDE that writes its arguments, tab-separated, a line per start.
  void write_ide(const fs::path& program) const {
    write_script(program,
                 "{ printf '%s' \"$1\"; shift; for a in \"$@\"; do printf '\\t%s' \"$a\"; "
                 "done; printf '\\n'; } >> " +
                     quoted(place_ / (program.filename().string() + ".log")) + "\n");
  }
  fs::path repository() const { return place_ / "My App"; }
  fs::path bin() const { return place_ / "bin"; }
  fs::path opened() const { return place_ / "opened.log"; }
  Environment environment() const {
    return {{"PATH", bin().string() + ":/usr/bin:/bin"},
            {"XDG_DATA_DIRS", "/usr/share"},
            // The real launcher, not the test build's log of what it was asked.
            {"VELLUMARK_TEST_OPENED_LOG", std::nullopt}};
  }

  testing::TempDir place_, home_;
  std::string head_;
};

TEST_F(DesktopJourney, AnIdeAndAShellArePickedInToolsAndTheSidebarOpensTheRepositoryWithThem) {
  WindowSession session("desktop-journey", home_.path(), environment());
  open_repository(session, repository(), head_);
  const std::string worktree = fs::canonical(repository()).string();

  // No IDE yet: the sidebar says so and opens the section with the field.
  auto unset = session.in_page(desktop_page(R"JS(
    click(sidebarButton("Open in IDE"));
    await wait(toolsShown, 10000, "Settings → Tools");
    await wait(() => help(ideField) === "Pick an installed app or enter a command.", 20000, "the IDE list");
    return { toast: toast(), kind: toastKind(), help: help(ideField), shown: input(ideField).value, placeholder: input(ideField).placeholder };
  )JS"),
                               30s);
  ASSERT_TRUE(unset.has_value()) << unset.error();
  EXPECT_EQ(*unset, Json({{"toast", "Configure an IDE command in Settings first."},
                          {"kind", "error"},
                          {"help", "Pick an installed app or enter a command."},
                          {"shown", ""},
                          {"placeholder", "code, cursor, or /usr/bin/code"}}));

  // "code" typed and committed with Enter: stored as typed, and shown by the name of the
  // application the backend says it names.
  auto ide = session.in_page(desktop_page(R"JS(
    const field = input(ideField);
    field.focus();
    const offered = await wait(() => listed(ideField).length > 0 && listed(ideField), 5000, "the offered applications");
    type(field, "code");
    press(field, "Enter");
    await wait(() => stored("vellumark.external-ide-path") === "code", 5000, "the stored command");
    field.blur();
    await wait(() => field.value === "Visual Studio Code", 10000, "the application's name");
    // The request the toast made is answered: it no longer asks for a command the field shows.
    await wait(() => toast() === null, 5000, "the toast asking for a command gone");
    return { offered, stored: stored("vellumark.external-ide-path") };
  )JS"));
  ASSERT_TRUE(ide.has_value()) << ide.error();
  EXPECT_EQ((*ide)["offered"][0], "Visual Studio Code");
  EXPECT_EQ((*ide)["stored"], "code");

  // The shell: the system default names the backend's default shell; ArrowDown walks to a
  // detected shell, Enter picks it; clearing the field goes back to the default.
  auto shell = session.in_page(desktop_page(R"JS(
    await wait(() => help(shellField).startsWith("Pick a detected shell"), 20000, "the shell list");
    const field = input(shellField);
    field.focus();
    const options = await wait(() => listed(shellField).length > 1 && listed(shellField), 5000, "the shells");
    press(field, "ArrowUp");
    press(field, "ArrowDown");
    await wait(() => el(".combo-box-field [aria-selected='true']")?.querySelector(".combo-box-name").textContent === options[0], 5000, "the highlight wrapping");
    press(field, "ArrowDown");
    await wait(() => el(".combo-box-field [aria-selected='true']")?.querySelector(".combo-box-name").textContent === options[1], 5000, "the highlight");
    const chosen = el(".combo-box-field [aria-selected='true']").title;
    press(field, "Enter");
    await wait(() => document.activeElement !== field, 5000, "leaving the field");
    const picked = { stored: stored("vellumark.terminal-shell-path"), shown: field.value };
    field.focus();
    type(field, "  /bin/sh -l ");
    const typed = stored("vellumark.terminal-shell-path");
    type(field, "");
    const cleared = stored("vellumark.terminal-shell-path");
    press(field, "Escape");
    await wait(() => document.activeElement !== field, 5000, "Escape leaving the field");
    return { options, chosen, picked, typed, cleared, shown: field.value, settingsOpen: !!toolsShown() };
  )JS"));
  ASSERT_TRUE(shell.has_value()) << shell.error();
  const Json& options = (*shell)["options"];
  EXPECT_TRUE(options[0].get<std::string>().starts_with("System default (/")) << options[0];
  EXPECT_EQ((*shell)["picked"], Json({{"stored", (*shell)["chosen"]}, {"shown", options[1]}}));
  EXPECT_EQ((*shell)["typed"], "/bin/sh -l");
  EXPECT_TRUE((*shell)["cleared"].is_null()) << "an emptied field removes the key";
  EXPECT_EQ((*shell)["shown"], options[0]);
  EXPECT_EQ((*shell)["settingsOpen"], true) << "Escape in the field leaves the settings open";
  screenshot(session, "desktop-tools-fields-dark");

  // A second IDE installed meanwhile appears once the tools are refreshed.
  write_ide(bin() / "cursor");
  auto refreshed = session.in_page(desktop_page(R"JS(
    click(byText(".tool-compatibility-head button", "Refresh"));
    const field = input(ideField);
    field.focus();
    type(field, "cur");
    const offered = await wait(() => listed(ideField).includes("Cursor") && listed(ideField), 20000, "the refreshed IDE list");
    press(field, "Escape");
    field.blur();
    await wait(() => field.value === "Visual Studio Code", 5000, "the shown value back");
    await sleep(300);
    return { offered, restored: field.value, stored: stored("vellumark.external-ide-path") };
  )JS"),
                                   30s);
  ASSERT_TRUE(refreshed.has_value()) << refreshed.error();
  EXPECT_EQ(
      *refreshed,
      Json({{"offered", {"Cursor"}}, {"restored", "Visual Studio Code"}, {"stored", "code"}}));
  ASSERT_TRUE(session.in_page(page_script_helpers() + R"JS(
    const field = [...document.querySelectorAll(".combo-box-field input")][1];
    field.focus();
    await wait(() => document.querySelector(".combo-box-list"), 5000, "the shell list");
  )JS"));
  screenshot(session, "desktop-tools-shell-list-dark");
  ASSERT_TRUE(
      session.in_page("document.documentElement.setAttribute('data-theme', 'light');"
                      "document.documentElement.style.colorScheme = 'light';"));
  screenshot(session, "desktop-tools-shell-list-light");
  ASSERT_TRUE(
      session.in_page("document.documentElement.setAttribute('data-theme', 'dark');"
                      "document.documentElement.style.colorScheme = 'dark';"));

  // A web link of the Tools section goes to the desktop's browser.
  auto link = session.in_page(desktop_page(R"JS(
    document.activeElement?.blur();
    const gh = all(".tool-card").find((c) => c.querySelector(".setup-card-name")?.textContent.startsWith("GitHub CLI"));
    click(gh.querySelector(".setup-card-heading"));
    click(await wait(() => byText(".tool-card button", "Install GitHub CLI"), 20000, "the install button"));
    return true;
  )JS"),
                              30s);
  ASSERT_TRUE(link.has_value()) << link.error();
  EXPECT_EQ(logged_lines(opened(), 1), (std::vector<std::string>{"https://cli.github.com/"}));

  // The sidebar, the window event and the folder: the IDE gets the working tree.
  auto opening = session.in_page(desktop_page(R"JS(
    click(el("[aria-label='Close settings']"));
    await wait(() => !el(".settings-content"), 5000, "the settings closing");
    click(sidebarButton("Open in IDE"));
    window.dispatchEvent(new Event("open-repository-in-ide"));
    click(sidebarButton("Open folder"));
    return true;
  )JS"));
  ASSERT_TRUE(opening.has_value()) << opening.error();
  EXPECT_EQ(logged_lines(place_ / "code.log", 2), (std::vector<std::string>{worktree, worktree}));
  EXPECT_EQ(logged_lines(opened(), 2),
            (std::vector<std::string>{"https://cli.github.com/", worktree}));

  // The collapsed sidebar's rail has the same two.
  auto rail = session.in_page(desktop_page(R"JS(
    click(el("[aria-label='Collapse navigation sidebar']"));
    await wait(() => el(".repository-sidebar.rail"), 5000, "the rail");
    click(sidebarButton("Open folder"));
    click(sidebarButton("Open in IDE"));
    return true;
  )JS"));
  ASSERT_TRUE(rail.has_value()) << rail.error();
  EXPECT_EQ(logged_lines(place_ / "code.log", 3).size(), 3U);
  EXPECT_EQ(logged_lines(opened(), 3),
            (std::vector<std::string>{"https://cli.github.com/", worktree, worktree}));
  screenshot(session, "desktop-rail");

  // An IDE command that names no program: the backend's message, as a sentence of its own (no
  // git ran), in the error toast, with the way to the setting that names the IDE.
  auto missing = session.in_page(desktop_page(R"JS(
    localStorage.setItem("vellumark.external-ide-path", "no-such-ide");
    click(sidebarButton("Open in IDE"));
    await wait(() => toastKind() === "error" && toast() !== "Configure an IDE command in Settings first.", 10000, "the failure");
    return { toast: toast(), settings: !!el(".settings-content"), buttons: all(".toast-way-out").map((node) => node.textContent) };
  )JS"));
  ASSERT_TRUE(missing.has_value()) << missing.error();
  EXPECT_EQ(*missing, Json({{"toast", "Could not open IDE: No such file or directory."},
                            {"settings", false},
                            {"buttons", Json::array({"Open Settings"})}}));
  screenshot(session, "desktop-sidebar-ide-failure");
  auto opened_settings = session.in_page(desktop_page(R"JS(
    click(byText(".toast-way-out", "Open Settings"));
    await wait(() => el(".settings-content"), 5000, "the settings");
    return el(".settings-content").dataset.section;
  )JS"));
  ASSERT_TRUE(opened_settings.has_value()) << opened_settings.error();
  EXPECT_EQ(*opened_settings, "tools");
}

}  // namespace
}  // namespace vellumark::e2e
