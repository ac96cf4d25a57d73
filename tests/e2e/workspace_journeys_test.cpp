// Journeys through the repository workspace in the real window: opening, initialising and
// cloning repositories, the tab strip across a restart, the working tree noticed without user
// action, and the operation console.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "support/run_program.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"
#include "window_session.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Creates the folder with any missing parents and gives it one commit on main. The tests rely on
// these details: the clone must contain README.md, a later append to that tracked file must count
// as an unstaged change, and the folded sidebar must show "main".
void make_workspace_repository(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Naming the branch here keeps the user's init.defaultBranch setting from deciding it; the rail
  // check in the last test compares against "main".
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // git add reads the file.
  std::ofstream(folder / "README.md") << "# Fixture\n";
  fixture_git(folder, {"add", "README.md"});
  fixture_git(folder, {"commit", "--quiet", "-m", "First commit"});
}

// Puts the page helpers and three lookups in front of a script body, whose return value becomes
// the result of in_page. field() matches the label text exactly and gives undefined while no such
// field exists, so a script waits for field("URL") before it reads or types into the form.
// tabPaths() follows the order in the strip, which is what the grouping and reordering checks
// compare.
std::string workspace_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const field = (label) => [...document.querySelectorAll(".dialog-field")]
      .find((node) => node.firstElementChild.textContent === label)?.querySelector("input");
    const tabPaths = () => [...document.querySelectorAll(".tab-strip [data-tab-path]")]
      .map((tab) => tab.dataset.tabPath);
    const activeTab = () => el(".tab-strip [aria-selected='true']")?.dataset.tabPath ?? null;
  )JS" + body;
}

// Opens a folder through the Open dialog's "From file system", the chooser answering `folder`.
std::string open_from_file_system(WindowSession& session, const fs::path& folder) {
  // The answer is queued while the script text is being built, before the page runs it, so it is
  // already there when the button asks for a folder. The returned steps end at that click; the
  // caller must wait for the tab or the prompt that follows. They sit in their own braces, so
  // `start` can be declared again when several openings are joined into one script. The first wait
  // accepts either a dialog that is already showing or the strip's open button, which brings the
  // dialog up.
  session.queue_chooser_answers({folder.string()});
  return R"JS({
    const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
      el(".tab-strip-open"), 15000);
    if (start.classList.contains("tab-strip-open")) click(start);
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
  })JS";
}

// One window goes through all the stages, and each builds on the tabs left by the one before:
// alpha makes one, plain two, empty three and the clone four. A stage added or removed in the
// middle shifts the counts after it.
TEST(WorkspaceJourney, OpensInitialisesAndClonesRepositoriesThroughTheirDialogs) {
  testing::TempDir place;
  fs::path alpha = place.path() / "alpha";
  make_workspace_repository(alpha);
  fs::path plain = place.path() / "plain";
  fs::create_directories(plain);
  fs::path empty = place.path() / "empty";
  fs::create_directories(empty);
  // Initialised but never committed to, so it is a repository without branches or tags; plain has
  // no .git at all and leads to the other prompt.
  fixture_git(empty, {"init", "--quiet", "--initial-branch=main"});
  // A separate parent lets the clone take the name alpha without meeting the source folder, and
  // gives two tabs with the same label.
  fs::path clones = place.path() / "clones";
  fs::create_directories(clones);

  WindowSession session("workspace-open");
  wait_for_main_window(session);

  // A repository opens as the active tab.
  auto opened = session.in_page(workspace_page(open_from_file_system(session, alpha) + R"JS(
    await wait(() => tabPaths().length === 1);
    await wait(() => el(".sidebar-repository-name"));
    return { tabs: tabPaths(), active: activeTab(), name: el(".sidebar-repository-name").textContent };
  )JS"));
  // An ASSERT, since the lines below dereference the result; if the script failed, the test stops
  // here and prints the page's error.
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ((*opened)["tabs"], Json::array({alpha.string()}));
  EXPECT_EQ((*opened)["active"], alpha.string());
  EXPECT_EQ((*opened)["name"], "alpha");
  screenshot(session, "workspace-repository-dark");

  // A plain folder offers initialisation; confirming runs git init and opens it.
  auto asked = session.in_page(workspace_page(open_from_file_system(session, plain) + R"JS(
    const title = await wait(() => byText("[role='dialog'] h2", "Initialize Git repository"));
    return { text: title.closest("[role='dialog']").textContent, tabs: tabPaths().length };
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_NE((*asked)["text"].get<std::string>().find(
                "This folder is not a Git repository yet. Initializing it will create a .git "
                "directory in the selected folder and open it in Vellumark."),
            std::string::npos);
  EXPECT_NE((*asked)["text"].get<std::string>().find(plain.string()), std::string::npos);
  // Asking must not open anything yet: alpha's tab is still the one tab in the strip.
  EXPECT_EQ((*asked)["tabs"], 1);
  screenshot(session, "workspace-initialise-dark");
  // The prompt is still open from the previous script, which is why the screenshot could be taken
  // in between. The wait needs both the second tab and the closed dialog, so the active tab is
  // read after the opening has finished.
  auto initialised = session.in_page(workspace_page(R"JS(
    click(byText("[role='dialog'] button", "Initialize repository"));
    await wait(() => tabPaths().length === 2 && !el("[role='dialog']"));
    return activeTab();
  )JS"));
  ASSERT_TRUE(initialised.has_value()) << initialised.error();
  EXPECT_EQ(*initialised, plain.string());
  // Looks on the disk as well, because a new tab alone would not prove that git init ran in this
  // folder.
  EXPECT_TRUE(fs::exists(plain / ".git"));

  // A repository without commits asks before it opens.
  auto empty_prompt = session.in_page(workspace_page(open_from_file_system(session, empty) + R"JS(
    const title = await wait(() => byText("[role='dialog'] h2", "Open empty Git repository"));
    const text = title.closest("[role='dialog']").textContent;
    const before = tabPaths().length;
    click(byText("[role='dialog'] button", "Open repository"));
    await wait(() => tabPaths().length === 3 && !el("[role='dialog']"));
    return { text, before, active: activeTab() };
  )JS"));
  ASSERT_TRUE(empty_prompt.has_value()) << empty_prompt.error();
  EXPECT_NE((*empty_prompt)["text"].get<std::string>().find(
                "This folder is already initialized as a Git repository, but it has no commits, "
                "branches, or tags yet."),
            std::string::npos);
  // Counted before the confirming click: alpha and plain are open, and the empty repository has
  // not been added while its question stands.
  EXPECT_EQ((*empty_prompt)["before"], 2);
  EXPECT_EQ((*empty_prompt)["active"], empty.string());

  // Clone: the parent comes from the folder chooser, the folder name follows the URL; the
  // clone opens and its git clone is in the console.
  session.queue_chooser_answers({clones.string()});
  // The parent field is waited on until it holds some text, and that first value is kept as
  // initialParent. The second wait yields the new path itself, because `a && b` returns b once the
  // value differs from the first one. The stored last parent is read before the clone starts, so
  // it shows that choosing a folder is enough to remember it.
  std::string clone_steps = R"JS(
    click(el(".tab-strip-open"));
    click(await wait(() => byText("[role='dialog'] button", "From remote")));
    await wait(() => field("URL"));
    const initialParent = await wait(() => field("Parent folder").value, 5000);
    click(byText(".clone-dialog button", "Choose"));
    const chosen = await wait(() => field("Parent folder").value !== initialParent &&
      field("Parent folder").value);
    const remembered = localStorage.getItem("vellumark.last-clone-parent");
    type(field("URL"), )JS";
  // dump() turns the path into a quoted and escaped literal that the script can take as it is. The
  // added slash tests the name proposal: a URL ending in "/alpha/" must still propose "alpha", not
  // an empty name.
  clone_steps += Json(alpha.string() + "/").dump();
  // Clone is pressed after the proposed name has arrived, since the name decides the target
  // folder. The longer limit of 20 seconds covers the git process itself. Tabs without a hint are
  // filtered out, so the map holds just the tabs that need telling apart.
  clone_steps += R"JS();
    await wait(() => field("Folder name").value === "alpha");
    const proposed = field("Folder name").value;
    click(byText(".clone-dialog button", "Clone"));
    await wait(() => tabPaths().length === 4 && !el(".clone-dialog"), 20000);
    // Two tabs read "alpha": each names its parent folder beside the label.
    const hints = Object.fromEntries([...document.querySelectorAll(".tab-strip [data-tab-path]")]
      .filter((tab) => tab.querySelector(".repository-tab-hint"))
      .map((tab) => [tab.dataset.tabPath, tab.querySelector(".repository-tab-hint").textContent]));
    return { initialParent, chosen, remembered, proposed, active: activeTab(), hints };
  )JS";
  auto cloned = session.in_page(workspace_page(clone_steps));
  ASSERT_TRUE(cloned.has_value()) << cloned.error();
  EXPECT_EQ((*cloned)["proposed"], "alpha");
  // Nothing stored yet: the active repository's parent folder was offered first.
  EXPECT_EQ((*cloned)["initialParent"], place.path().string());
  EXPECT_EQ((*cloned)["chosen"], clones.string());
  EXPECT_EQ((*cloned)["remembered"], clones.string());
  EXPECT_EQ((*cloned)["active"], (clones / "alpha").string());
  EXPECT_TRUE(fs::exists(clones / "alpha" / "README.md"));
  // Compares the whole map, so it also proves that plain and empty, whose labels are unique, carry
  // no hint. The source shows the temporary folder's own name and the clone shows "clones".
  EXPECT_EQ((*cloned)["hints"], Json({{alpha.string(), place.path().filename().string()},
                                      {(clones / "alpha").string(), "clones"}}));

  // The entry is looked up by its command text, then watched until its status reads "done", so the
  // output is read after the command has ended. A missing output becomes an empty string, which
  // fails the check below instead of breaking the script.
  auto console = session.in_page(workspace_page(R"JS(
    click(await wait(() => el("[aria-label='Open console']")));
    const entry = await wait(() => [...document.querySelectorAll(".console-entry")]
      .find((node) => node.querySelector(".console-command").textContent.includes("git clone")));
    await wait(() => entry.querySelector(".console-status").textContent === "done", 10000);
    return {
      command: entry.querySelector(".console-command").textContent,
      status: entry.querySelector(".console-status").textContent,
      output: entry.querySelector(".console-output")?.textContent ?? "",
      hideAuto: el(".console-hide-auto input").checked,
    };
  )JS"));
  ASSERT_TRUE(console.has_value()) << console.error();
  // rfind with position 0 can match just at the start, so this is a "begins with" test; a match
  // elsewhere in the text gives npos.
  EXPECT_EQ((*console)["command"].get<std::string>().rfind("$ git clone", 0), 0u);
  EXPECT_EQ((*console)["status"], "done");
  EXPECT_NE((*console)["output"].get<std::string>().find("Cloning into"), std::string::npos);
  EXPECT_EQ((*console)["hideAuto"], true);
  screenshot(session, "workspace-console-dark");

  // A clone from a remote that never answers: cancelled from the dialog, it ends silently and
  // its log entry ends as cancelled.
  testing::SilentServer stalling;
  // The parent is typed here rather than chosen, so no chooser answer is queued. The address ends
  // in "team/stall.git" and the proposed folder is "stall", without the suffix. Once the cancel
  // button shows that the clone is running, a further second passes before the state is read, so
  // the fields are checked during the run and not at its first moment.
  auto stalled = session.in_page(workspace_page(R"JS(
    click(el(".tab-strip-open"));
    click(await wait(() => byText("[role='dialog'] button", "From remote")));
    await wait(() => field("URL"));
    type(field("URL"), )JS" + Json(stalling.http_url("team/stall.git")).dump() +
                                                R"JS();
    type(field("Parent folder"), )JS" + Json(clones.string()).dump() +
                                                R"JS();
    await wait(() => field("Folder name").value === "stall");
    click(byText(".clone-dialog button", "Clone"));
    await wait(() => byText(".clone-dialog footer button", "Cancel clone"));
    await sleep(1000);
    return { disabled: field("URL").disabled, close: el(".clone-dialog .modal-header button").getAttribute("aria-label"),
             choose: byText(".clone-dialog button", "Choose").disabled,
             progress: el(".clone-progress")?.getAttribute("aria-label") ?? null };
  )JS"));
  ASSERT_TRUE(stalled.has_value()) << stalled.error();
  EXPECT_EQ((*stalled)["disabled"], true);
  EXPECT_EQ((*stalled)["close"], "Cancel clone");
  EXPECT_EQ((*stalled)["choose"], true);
  // The remote never answers, so git has given no figure yet.
  EXPECT_EQ((*stalled)["progress"], "Cloning stall: Connecting…");
  screenshot(session, "workspace-clone-running-dark");
  // The footer button reads "Cancel clone" during the run and "Cancel" afterwards, so the second
  // label marks the end of the run. The log is queried after that, under the target path, although
  // no repository was ever opened there.
  auto cancelled =
      session.in_page(workspace_page(R"JS(
    click(byText(".clone-dialog footer button", "Cancel clone"));
    await wait(() => byText(".clone-dialog footer button", "Cancel"), 20000);
    const log = await ipc.invoke("query_git_operation_log", { path: )JS" +
                                     Json((clones / "stall").string()).dump() + R"JS( });
    return { error: el(".dialog-error")?.textContent ?? null, tabs: tabPaths().length, log };
  )JS"));
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
  // A cancelled clone ends silently: no error in the dialog, no new tab.
  EXPECT_TRUE((*cancelled)["error"].is_null()) << (*cancelled)["error"];
  EXPECT_EQ((*cancelled)["tabs"], 4);
  // back() on an empty array is undefined, so an empty log must end the test here.
  ASSERT_FALSE((*cancelled)["log"].empty());
  const Json& last = (*cancelled)["log"].back();
  // Both flags matter: the entry is finished, so it does not look like a running command for good,
  // yet it is not counted as a success.
  EXPECT_TRUE(last["completed"].get<bool>());
  EXPECT_FALSE(last["succeeded"].get<bool>());
  EXPECT_NE(last["output"].get<std::string>().find("Git operation cancelled."), std::string::npos)
      << last["output"];
  EXPECT_FALSE(fs::exists(clones / "stall" / ".git"));

  // Clearing empties the active repository's log.
  auto cleared = session.in_page(workspace_page(R"JS(
    click(byText(".clone-dialog footer button", "Cancel"));
    await wait(() => !el(".clone-dialog"));
    click(el("[aria-label='Clear Git operation log']"));
    await wait(() => el(".console-empty"));
    const log = await ipc.invoke("query_git_operation_log", { path: activeTab() });
    return { text: el(".console-empty").textContent, log: log.length,
             clearDisabled: el("[aria-label='Clear Git operation log']").disabled };
  )JS"));
  ASSERT_TRUE(cleared.has_value()) << cleared.error();
  EXPECT_EQ((*cleared)["text"], "Git commands triggered by application actions will appear here.");
  EXPECT_EQ((*cleared)["log"], 0);
  EXPECT_EQ((*cleared)["clearDisabled"], true);
}

TEST(WorkspaceJourney, TabsGroupRenameLockAndReorderAndComeBackAfterARestart) {
  testing::TempDir place;
  // Lives outside the inner block, so the files the first window saves are still there when the
  // second one starts.
  testing::TempDir home;
  fs::path app = place.path() / "app";
  make_workspace_repository(app);
  fs::path feature = place.path() / "app-feature";
  // A worktree shares app's repository, which is why the two tabs must form one group, while tool
  // is a repository of its own.
  fixture_git(app, {"worktree", "add", "--quiet", "-b", "feature", feature.string()});
  fs::path tool = place.path() / "tool";
  make_workspace_repository(tool);
  {
    WindowSession session("workspace-tabs", home.path());
    wait_for_main_window(session);
    // One chooser answer queued per step, in order.
    std::string steps = open_from_file_system(session, app);
    steps += "await wait(() => tabPaths().length === 1);";
    steps += open_from_file_system(session, tool);
    steps += "await wait(() => tabPaths().length === 2);";
    steps += open_from_file_system(session, feature);
    auto grouped = session.in_page(workspace_page(steps + R"JS(
      await wait(() => tabPaths().length === 3);
      const groups = [...document.querySelectorAll(".tab-group")].map((group) => ({
        color: getComputedStyle(group).getPropertyValue("--group-color").trim(),
        labels: [...group.querySelectorAll(".repository-tab-label")].map((label) => label.textContent),
      }));
      return { tabs: tabPaths(), groups };
    )JS"));
    ASSERT_TRUE(grouped.has_value()) << grouped.error();
    // The order of opening was app, tool, feature. Feature still lands beside app, ahead of tool,
    // because the strip keeps a group together.
    EXPECT_EQ((*grouped)["tabs"], Json::array({app.string(), feature.string(), tool.string()}));
    ASSERT_EQ((*grouped)["groups"].size(), 2u);
    EXPECT_EQ((*grouped)["groups"][0]["labels"], Json::array({"app", "feature"}));
    EXPECT_EQ((*grouped)["groups"][1]["labels"], Json::array({"tool"}));
    // Which colour a group gets is left open; the check just requires one of these eight.
    const Json palette = Json::array(
        {"#49c4ff", "#b998ff", "#42d392", "#f6c85f", "#ff8a65", "#f06292", "#4dd0e1", "#a5d66a"});
    for (const Json& group : (*grouped)["groups"]) {
      EXPECT_NE(std::find(palette.begin(), palette.end(), group["color"]), palette.end())
          << group["color"];
    }

    // Rename through the context menu; lock the first tab, which loses its close button.
    auto named =
        session.in_page(workspace_page(R"JS(
      const menuOn = async (path) => {
        const tab = el(`.tab-strip [data-tab-path="${path}"]`);
        const box = tab.getBoundingClientRect();
        tab.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true,
          clientX: box.left + 10, clientY: box.bottom - 4 }));
        return wait(() => el(".tab-context-menu"));
      };
      let menu = await menuOn()JS" + Json(tool.string()).dump() +
                                       R"JS();
      click(byText(".tab-context-menu button", "Rename tab"));
      const input = await wait(() => el(".repository-tab-rename"));
      type(input, "  Tooling  ");
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
      await wait(() => !el(".repository-tab-rename"));
      menu = await menuOn()JS" + Json(app.string()).dump() +
                                       R"JS();
      click([...menu.querySelectorAll("button")].find((b) => b.textContent.includes("Lock tab")));
      const locked = await wait(() => el(`.tab-strip [data-tab-path="${)JS" +
                                       Json(app.string()).dump() + R"JS(}"] .repository-tab-lock`));
      return {
        labels: [...document.querySelectorAll(".repository-tab-label")].map((label) => label.textContent),
        lockTitle: locked.getAttribute("title"),
        closeButtons: document.querySelectorAll(".repository-tab-close").length,
      };
    )JS"));
    ASSERT_TRUE(named.has_value()) << named.error();
    EXPECT_EQ((*named)["labels"], Json::array({"app", "feature", "Tooling"}));
    EXPECT_EQ((*named)["lockTitle"], "Tab locked; right-click to unlock");
    // Three tabs are open and one is locked, which leaves two close buttons.
    EXPECT_EQ((*named)["closeButtons"], 2);

    // Real pointer: a 4 px wobble is a click, a longer drag moves tool's group before app's.
    FakePointer pointer(session.display());
    ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
    ScreenPoint app_tab = on_screen(session, tab_selector(app));
    pointer.drag(app_tab.x, app_tab.y, app_tab.x + 4, app_tab.y);
    // Pointer events reach the page through the X server, outside the script channel. The script
    // below reads the state without waiting, so the page needs this pause to handle them first.
    std::this_thread::sleep_for(200ms);
    auto clicked =
        session.in_page(workspace_page("return { tabs: tabPaths(), active: activeTab() };"));
    ASSERT_TRUE(clicked.has_value()) << clicked.error();
    EXPECT_EQ((*clicked)["active"], app.string());
    EXPECT_EQ((*clicked)["tabs"], Json::array({app.string(), feature.string(), tool.string()}));
    ScreenPoint tool_tab = on_screen(session, tab_selector(tool));
    // The order has not changed since app_tab was measured, so the point still holds. The drop
    // lies 10 pixels to its left.
    pointer.drag(tool_tab.x, tool_tab.y, app_tab.x - 10, app_tab.y);
    std::this_thread::sleep_for(200ms);
    // Feature is made active after the move, so the restart has a definite active tab to bring
    // back, along with the new order.
    auto moved = session.in_page(workspace_page(R"JS(
      await wait(() => tabPaths()[0] === )JS" + Json(tool.string()).dump() +
                                                R"JS(, 5000);
      click(el(`.tab-strip [data-tab-path="${)JS" +
                                                Json(feature.string()).dump() + R"JS(}"]`));
      await wait(() => activeTab() === )JS" + Json(feature.string()).dump() +
                                                R"JS();
      return { tabs: tabPaths(), active: activeTab() };
    )JS"));
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ((*moved)["tabs"], Json::array({tool.string(), app.string(), feature.string()}));
    screenshot(session, "workspace-tabs-dark");
    // The next run draws the light theme.
    auto light = session.in_page(R"JS(localStorage.setItem("vellumark.appearance", "light");)JS");
    ASSERT_TRUE(light.has_value()) << light.error();
    std::this_thread::sleep_for(1500ms);  // the session save and the web view's storage settle
  }

  // The first window is destroyed at the end of its block, so the two never run on this home at
  // once. The shared home is what carries the tabs over; no chooser answers are queued here, so
  // nothing is opened by hand.
  WindowSession again("workspace-tabs-again", home.path());
  wait_for_main_window(again);
  auto restored = again.in_page(workspace_page(R"JS(
    await wait(() => tabPaths().length === 3, 15000);
    await wait(() => el(".sidebar-repository-name"));
    return {
      tabs: tabPaths(),
      active: activeTab(),
      labels: [...document.querySelectorAll(".repository-tab-label")].map((label) => label.textContent),
      locks: document.querySelectorAll(".repository-tab-lock").length,
      theme: document.documentElement.dataset.theme,
    };
  )JS"));
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ((*restored)["tabs"], Json::array({tool.string(), app.string(), feature.string()}));
  EXPECT_EQ((*restored)["active"], feature.string());
  // The custom name has to follow its tab to the front, not stay at the third position where it
  // was given.
  EXPECT_EQ((*restored)["labels"], Json::array({"Tooling", "app", "feature"}));
  EXPECT_EQ((*restored)["locks"], 1);
  EXPECT_EQ((*restored)["theme"], "light");
  // The console may already be open after the restart, and then there is no "Open console" button
  // to click, so the click is conditional.
  auto console = again.in_page(workspace_page(R"JS(
    if (el("[aria-label='Open console']")) click(el("[aria-label='Open console']"));
    await wait(() => el(".console-content"));
  )JS"));
  ASSERT_TRUE(console.has_value()) << console.error();
  screenshot(again, "workspace-tabs-light");
}

TEST(WorkspaceJourney, AnOutsideChangeToTheWorkingTreeShowsUpWithoutUserAction) {
  testing::TempDir place;
  fs::path repository = place.path() / "watched";
  make_workspace_repository(repository);
  WindowSession session("workspace-refresh");
  wait_for_main_window(session);
  // The clean state is awaited before anything is changed. Otherwise the first load could already
  // include the changes, and the test would no longer show that the window notices them later.
  auto clean = session.in_page(workspace_page(open_from_file_system(session, repository) + R"JS(
    await wait(() => tabPaths().length === 1);
    await wait(() => el(".sidebar-footer")?.textContent === "Working tree clean", 10000);
    return { draft: !!el(".commit-row.is-draft"), dirty: !!el(".repository-tab-dirty") };
  )JS"));
  ASSERT_TRUE(clean.has_value()) << clean.error();
  EXPECT_EQ((*clean)["draft"], false);
  EXPECT_EQ((*clean)["dirty"], false);

  // Changed behind the interface's back: it reads the status again on its own timer, and the
  // history shows the uncommitted changes as its draft row.
  std::ofstream(repository / "notes.txt") << "new\n";
  // Append mode keeps the first line, so git sees one added line and no removed one; a plain open
  // would truncate the file and change the counts expected below.
  std::ofstream(repository / "README.md", std::ios::app) << "more\n";
  auto started = std::chrono::steady_clock::now();
  // The script does nothing but wait, so the change can't be noticed through a click or a reload.
  // Its own waits are long, hence the explicit limit of 20 seconds for the call.
  auto noticed = session.in_page(workspace_page(R"JS(
    await wait(() => el(".sidebar-footer")?.textContent === "2 local changes", 16000);
    await wait(() => el(".commit-row.is-draft .commit-detail"), 5000);
    return {
      draft: el(".commit-row.is-draft .commit-detail").textContent,
      footer: el(".sidebar-footer").textContent,
      dirty: !!el(".repository-tab-dirty"),
    };
  )JS"),
                                 20s);
  auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(noticed.has_value()) << noticed.error();
  // The page is given up to 16 seconds for the footer, more than is allowed here, so a refresh
  // that is slightly late fails with the measured time instead of a script timeout.
  EXPECT_LE(waited, 14s);
  // notes.txt is untracked with one line and README.md gained one, so the unstaged side has 2
  // files and +2 lines; nothing is staged yet.
  EXPECT_EQ((*noticed)["draft"], "0 staged files (+0, -0 lines), 2 unstaged files (+2, -0 lines)");
  EXPECT_EQ((*noticed)["footer"], "2 local changes");
  EXPECT_EQ((*noticed)["dirty"], true);
  screenshot(session, "workspace-refresh-dark");

  // Staged from outside: the next read moves it to the staged side.
  fixture_git(repository, {"add", "notes.txt"});
  auto staged = session.in_page(workspace_page(R"JS(
    await wait(() => el(".commit-row.is-draft .commit-detail")?.textContent.startsWith("1 staged"),
               16000);
    return el(".commit-row.is-draft .commit-detail").textContent;
  )JS"),
                                20s);
  ASSERT_TRUE(staged.has_value()) << staged.error();
  // One file and one line have moved across, and the README.md change stays behind. Both sides now
  // use the singular "file".
  EXPECT_EQ(*staged, "1 staged file (+1, -0 lines), 1 unstaged file (+1, -0 lines)");

  // The sidebar's edge button folds it into the narrow rail and back.
  auto rail = session.in_page(workspace_page(R"JS(
    click(el("[aria-label='Collapse navigation sidebar']"));
    await wait(() => el(".repository-sidebar.rail"));
    return { width: el(".repository-sidebar").getBoundingClientRect().width,
             expand: !!el("[aria-label='Expand watched']"), branch: el(".rail-branch").textContent };
  )JS"));
  ASSERT_TRUE(rail.has_value()) << rail.error();
  EXPECT_EQ((*rail)["width"], 48);
  EXPECT_EQ((*rail)["expand"], true);
  EXPECT_EQ((*rail)["branch"], "main");
  screenshot(session, "workspace-rail-dark");
  // The repository name coming back marks the unfolded sidebar, so the width is measured after
  // that; it must be the full 224 again, not the rail's 48.
  auto expanded = session.in_page(workspace_page(R"JS(
    click(el("[aria-label='Expand watched']"));
    await wait(() => el(".sidebar-repository-name"));
    return el(".repository-sidebar").getBoundingClientRect().width;
  )JS"));
  ASSERT_TRUE(expanded.has_value()) << expanded.error();
  EXPECT_EQ(*expanded, 224);
}

}  // namespace
}  // namespace vellumark::e2e
