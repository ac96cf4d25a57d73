// The application frame in the real window: who releases the main window, the native choosers
// of the test build, moving and resizing the frameless window, and the frame in both themes.
// GoogleTest comes before X11, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <dlfcn.h>
// clang-format on

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "action_journey_steps.h"
#include "app/main_window_watchdog.h"
#include "fake_pointer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

// False also while there is no main window at all. The window is looked up anew on each call, so
// this can be polled with wait_until.
bool main_viewable(XClient& x) {
  auto main = x.window_with_role("main");
  return main && main->viewable;
}

// A file that is missing or cannot be opened gives an empty text, not an error, so callers notice
// it only by what they fail to find in it.
std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream input(path);
  std::ostringstream text;
  text << input.rdbuf();
  return text.str();
}

TEST(ShellWindow, APageThatNeverReleasesTheWindowIsReleasedByTheBackend) {
  // The backend's limit runs from a moment after this one, so time measured from here bounds it
  // from above however slowly the program starts on a busy machine.
  auto launched = std::chrono::steady_clock::now();
  // Reads the clock at each call, so the same lambda serves both the guard and the final check
  // below.
  auto since_launch = [&] { return std::chrono::steady_clock::now() - launched; };
  WindowSession session("shell-watchdog", Environment{{"VELLUMARK_TEST_PAGE_NEVER_RELEASES", "1"}});
  XClient& x = session.x();
  // Checked without waiting: the splash screen must already be there when the session is ready.
  ASSERT_TRUE(x.window_with_role("splashscreen").has_value());

  // The page asks for the main window and is not heard: a second later only the splash screen
  // shows, as long as the backend's limit cannot have passed yet.
  ASSERT_TRUE(wait_until([&] { return called_any(session, "show_main_window"); }, 30s))
      << "the page never asked for the main window";
  // Gives a request that was wrongly heard a second to bring the main window up; checked at once,
  // the test could pass too early.
  std::this_thread::sleep_for(1s);
  // On a slow machine the limit may be near or past by now, and a visible main window would then
  // be right. With less than 500 ms left on this clock the check is skipped instead of failing by
  // chance.
  if (since_launch() < kMainWindowWatchdogDelay - 500ms) {
    EXPECT_FALSE(main_viewable(x));
    EXPECT_TRUE(x.window_with_role("splashscreen").has_value());
  }

  // The backend steps in at its limit, never before it.
  ASSERT_TRUE(wait_until([&] { return main_viewable(x); }, 40s));
  // This clock started before the backend's, so it shows at least as much time as the backend has
  // counted. A release at the limit therefore cannot fail here.
  EXPECT_GE(since_launch(), kMainWindowWatchdogDelay);
  // The splash screen goes after the main window has come, not in the same instant, so it is
  // polled as well.
  EXPECT_TRUE(wait_until([&] { return !x.window_with_role("splashscreen").has_value(); }, 5s));
}

TEST(ShellWindow, NativeChoosersTakeTheirAnswersFromTheQueueInOrder) {
  WindowSession session("shell-chooser");
  // Two answers for the two calls below, which are awaited one after the other so that their order
  // is fixed.
  session.queue_chooser_answers({"/tmp/first folder", ""});
  // The chooser commands are called directly, with no button of the interface in between, so only
  // the queue and the replies are under test.
  auto answers = session.in_page(R"JS(
    const open = (title) => ipc.invoke("plugin:dialog|open",
        { title, directory: true, multiple: false, defaultPath: null, filters: [] });
    const first = await open("Open Git repository");
    const second = await open("Open Git repository");
    return [first, second];
  )JS");
  ASSERT_TRUE(answers.has_value()) << answers.error();
  EXPECT_EQ(*answers, Json::array({"/tmp/first folder", nullptr}));

  // Answers queued while the program runs are heard; an empty queue means cancelled.
  session.queue_chooser_answers({"/tmp/saved.patch"});
  // Saving and opening draw from the same queue: the save takes the single answer, and the open
  // after it finds none left and returns null.
  auto later = session.in_page(R"JS(
    const saved = await ipc.invoke("plugin:dialog|save", { title: "Save patch", defaultPath: null });
    const none = await ipc.invoke("plugin:dialog|open",
        { title: "Choose clone destination", directory: true, multiple: false, defaultPath: null, filters: [] });
    return [saved, none];
  )JS");
  ASSERT_TRUE(later.has_value()) << later.error();
  EXPECT_EQ(*later, Json::array({"/tmp/saved.patch", nullptr}));

  // The request log holds one JSON object per line, in the order of the calls. Two opens, one save
  // and one more open make four, so index 2 is the save and index 3 the clone destination. Calls
  // that ended in null are logged too.
  std::istringstream asked(read_text_file(session.chooser_requests()));
  std::vector<Json> requests;
  for (std::string line; std::getline(asked, line);) requests.push_back(Json::parse(line));
  // Stops the test before the fixed indexes below could reach past the end.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0]["kind"], "open");
  EXPECT_EQ(requests[0]["options"]["directory"], true);
  EXPECT_EQ(requests[2]["kind"], "save");
  EXPECT_EQ(requests[2]["options"]["title"], "Save patch");
  EXPECT_EQ(requests[3]["options"]["title"], "Choose clone destination");
}

// GTK makes and destroys helper windows of its own while a drag runs; one may vanish between
// listing the top-level windows and reading its properties. That is no fault of the program.
int ignore_vanished_windows(Display*, XErrorEvent* error) {
  // Without a handler of its own, Xlib ends the whole process on such an error. Here a vanished
  // window is passed over, and any other error fails the test but lets it run on. Xlib ignores the
  // value returned.
  if (error->error_code == BadWindow) return 0;
  ADD_FAILURE() << "X error " << static_cast<int>(error->error_code);
  return 0;
}

TEST(ShellWindow, TheTitleBarMovesTheWindowAndItsEdgesResizeIt) {
  // The handler is one per process, not per connection. It is set before the session opens its
  // connection, and the one it replaces is kept so that other tests get it back.
  XErrorHandler previous = XSetErrorHandler(ignore_vanished_windows);
  // A destructor puts the old handler back even when an ASSERT leaves the test early. Being
  // declared before the session, it runs after the session is destroyed, so X errors during the
  // session's teardown still meet the tolerant handler.
  struct Restore {
    XErrorHandler handler;
    ~Restore() { XSetErrorHandler(handler); }
  } restore{previous};
  WindowSession session("shell-move");
  XClient& x = session.x();
  ASSERT_TRUE(wait_until([&] { return main_viewable(x); }, 15s));
  FakePointer pointer(session.display());
  // Without the extension no drag would happen, and the checks below would blame the window for
  // staying still.
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  // The Open dialog greets an empty start; the title bar stays usable above it.
  auto zone = session.in_page(R"JS(
    for (let i = 0; i < 100 && !document.querySelector("[role='dialog']"); i++)
      await new Promise((done) => setTimeout(done, 50));
    const zone = document.querySelector("[data-titlebar-drag]").getBoundingClientRect();
    return { x: zone.left + zone.width / 2, y: zone.top + zone.height / 2 };
  )JS");
  ASSERT_TRUE(zone.has_value()) << zone.error();
  auto before = x.window_with_role("main");
  ASSERT_TRUE(before.has_value());
  // The page measures from its own corner and the pointer needs screen positions. The window is
  // frameless, so adding the window's position is enough: a window at x 100 with a drag zone from
  // 200 to 600 has its middle at 400, and the pointer presses at 500.
  int grab_x = before->x + static_cast<int>((*zone)["x"].get<double>());
  int grab_y = before->y + static_cast<int>((*zone)["y"].get<double>());

  // The hold gives the page the time to ask the shell for the move.
  pointer.drag(grab_x, grab_y, grab_x + 140, grab_y + 90, 400ms, 12);
  EXPECT_TRUE(wait_until(
      [&] {
        // The move reaches the X server some time after the drag, so the position is read anew on
        // each round. Four pixels either way are accepted: from x 100 the window should come to
        // 240, and 236 to 244 pass.
        auto now = x.window_with_role("main");
        return now && std::abs(now->x - (before->x + 140)) <= 4 &&
               std::abs(now->y - (before->y + 90)) <= 4;
      },
      5s))
      << "the window stayed where it was";
  auto moved = x.window_with_role("main");
  ASSERT_TRUE(moved.has_value());
  // A drag on the title bar must move the window and leave its size alone. This second reading is
  // also the starting point for the resize.
  EXPECT_EQ(moved->width, before->width);
  EXPECT_EQ(moved->height, before->height);

  // A press two pixels inside the right edge resizes instead of reaching the page.
  int edge_x = moved->x + moved->width - 2;
  // Half way down the edge, far from the corners, so that the drag can change the width only.
  int edge_y = moved->y + moved->height / 2;
  // With the window at x 240 and 1200 wide, the press is at 1438 and the release at 1278, which
  // should leave a width of 1040.
  pointer.drag(edge_x, edge_y, edge_x - 160, edge_y, 400ms, 12);
  EXPECT_TRUE(wait_until(
      [&] {
        auto now = x.window_with_role("main");
        return now && std::abs(now->width - (moved->width - 160)) <= 4;
      },
      5s))
      << "the window kept its width";
  auto resized = x.window_with_role("main");
  ASSERT_TRUE(resized.has_value());
  // Pulling the right edge must not shift the left one or touch the height.
  EXPECT_EQ(resized->x, moved->x);
  EXPECT_EQ(resized->height, moved->height);
}

TEST(ShellWindow, TheFrameInBothThemesWithTheOpenDialogAndTheSettings) {
  WindowSession session("shell-frame");
  XClient& x = session.x();
  // The page releases the window once, after its minimum start-up time (the bootstrap of an
  // empty state settles long before that), counted on the page's own clock.
  ASSERT_TRUE(wait_until([&] { return main_viewable(x); }, 15s));
  // performance.now() counts from the page's own start, so the time the program took to launch is
  // not in it. It is asked after the window was seen, so the figure is a little later than the
  // release itself.
  auto released_at = session.in_page("return performance.now();");
  ASSERT_TRUE(released_at.has_value()) << released_at.error();
  EXPECT_GE(released_at->get<double>(), 2800);
  EXPECT_LT(released_at->get<double>(), 10000);
  auto main = x.window_with_role("main");
  ASSERT_TRUE(main.has_value());
  // The pause lets the page finish drawing. The picture and the accessibility check share one name
  // and are taken in the same state, so a state must be fully set up before this is called.
  // Failures here are recorded without ending the test.
  auto shot = [&](const std::string& name) {
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(x.save_png(main->id, WindowSession::artifacts() / (name + ".png")));
    check_accessibility_at(session, name);
  };

  // Nothing open, no error: the Open dialog greets the user once loading ends.
  auto dialog = session.in_page(R"JS(
    for (let i = 0; i < 100 && !document.querySelector("[role='dialog']"); i++)
      await new Promise((done) => setTimeout(done, 50));
    const box = document.querySelector("[role='dialog']");
    return {
      title: box.querySelector("h2").textContent,
      text: box.querySelector(".modal-text").textContent,
      recent: box.querySelector(".open-dialog-none")?.textContent ?? null,
      choices: [...box.querySelectorAll(".open-dialog-choices button")].map((b) => b.textContent),
      theme: document.documentElement.dataset.theme,
      status: document.querySelector(".titlebar-status").getAttribute("aria-label"),
      controls: [...document.querySelectorAll(".window-controls button")].map((b) => b.getAttribute("aria-label")),
    };
  )JS");
  ASSERT_TRUE(dialog.has_value()) << dialog.error();
  // The whole object is compared, so a change of wording or of the order of the buttons fails
  // here. The parentheses around Json are needed: the macro would otherwise split its arguments at
  // the commas between the braces.
  EXPECT_EQ(*dialog, (Json{{"title", "Open"},
                           {"text", "Choose a repository or open your pull requests."},
                           {"recent", "No recent repositories"},
                           {"choices", {"From file system", "From remote", "Pull requests"}},
                           {"theme", "dark"},
                           {"status", "All good"},
                           {"controls", {"Minimize", "Maximize or restore", "Close"}}}));
  shot("shell-open-dialog-dark");

  // Closing it leaves the empty state; the dialog does not come back by itself.
  auto empty = session.in_page(R"JS(
    document.querySelector("[aria-label='Close Open dialog']").click();
    await new Promise((done) => setTimeout(done, 300));
    return {
      dialogs: document.querySelectorAll("[role='dialog']").length,
      button: document.querySelector(".empty-state button.primary").textContent,
    };
  )JS");
  // The script waited 300 ms after the click, so a dialog that reopened by itself in that time
  // would be counted.
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, (Json{{"dialogs", 0}, {"button", "Add repository"}}));
  shot("shell-empty-dark");

  // Its "From remote" is the clone dialog at once.
  auto clone = session.in_page(R"JS(
    const choice = [...document.querySelectorAll(".empty-state-choices button")].find((b) => b.textContent === "From remote");
    choice.click();
    await new Promise((done) => setTimeout(done, 300));
    const title = document.querySelector("[role='dialog'] h2")?.textContent ?? null;
    [...document.querySelectorAll("[role='dialog'] button")].find((b) => b.textContent === "Cancel").click();
    await new Promise((done) => setTimeout(done, 300));
    return { title, dialogs: document.querySelectorAll("[role='dialog']").length };
  )JS");
  ASSERT_TRUE(clone.has_value()) << clone.error();
  // The title would be null had no dialog opened. Cancel must leave none behind, also because the
  // next script takes the first dialog it finds for the settings.
  EXPECT_EQ(*clone, (Json{{"title", "Clone repository"}, {"dialogs", 0}}));

  auto settings = session.in_page(R"JS(
    document.querySelector("[aria-label='Settings']").click();
    await new Promise((done) => setTimeout(done, 300));
    const box = document.querySelector("[role='dialog']");
    return {
      title: box.querySelector("h2").textContent,
      sections: [...box.querySelectorAll(".settings-sections button")].map((b) => b.textContent),
      rows: [...box.querySelectorAll(".settings-row h4")].map((h) => h.textContent),
      version: box.querySelector(".settings-version").textContent,
    };
  )JS");
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_EQ((*settings)["title"], "Settings");
  EXPECT_EQ((*settings)["sections"],
            Json::array({"General", "Tools", "SSH", "Review", "Developer", "Feedback"}));
  // These are the rows of the section shown first. The list is exact, so rows of the other
  // sections must not be in the page yet.
  EXPECT_EQ((*settings)["rows"], Json::array({"Setup", "Appearance", "Auto-fetch interval",
                                              "Text size", "Version", "Usage reports", "About"}));
  // The version is written out here, so a new version number has to be changed in this line too.
  EXPECT_EQ((*settings)["version"], "1.1.3");
  shot("shell-settings-dark");

  // Light: stored, written to the root at once, and still there after a reload.
  auto light = session.in_page(R"JS(
    document.querySelector("[aria-label='Always use the light appearance']").click();
    await new Promise((done) => setTimeout(done, 200));
    return [document.documentElement.dataset.theme, localStorage.getItem("vellumark.appearance"),
            await ipc.invoke("plugin:window|theme", {})];
  )JS");
  ASSERT_TRUE(light.has_value()) << light.error();
  // On Linux the window shell's own theme follows as well.
  EXPECT_EQ(*light, Json::array({"light", "light", "light"}));
  shot("shell-settings-light");

  auto developer = session.in_page(R"JS(
    [...document.querySelectorAll(".settings-sections button")].find((b) => b.textContent === "Developer").click();
    await new Promise((done) => setTimeout(done, 500));
    return [...document.querySelectorAll(".settings-row h4")].map((h) => h.textContent);
  )JS");
  ASSERT_TRUE(developer.has_value()) << developer.error();
  // Index 0 now belongs to the Developer section, which shows that the rows of the first section
  // have left the page.
  EXPECT_EQ((*developer)[0], "Update on early releases");
  EXPECT_EQ((*developer)[1], "General diagnostics");
  shot("shell-settings-developer-light");

  // Escape closes the settings.
  auto escaped = session.in_page(R"JS(
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await new Promise((done) => setTimeout(done, 200));
    return document.querySelectorAll("[role='dialog']").length;
  )JS");
  ASSERT_TRUE(escaped.has_value()) << escaped.error();
  // The key event is sent to the window object, not to an element in the dialog, so closing does
  // not depend on where the focus is.
  EXPECT_EQ(*escaped, 0);

  // The reload is put off by 50 ms so that this script can still deliver its answer; reloading at
  // once could take the page away before it had replied.
  auto reloading = session.in_page(R"JS(
    setTimeout(() => location.reload(), 50);
    return null;
  )JS");
  ASSERT_TRUE(reloading.has_value()) << reloading.error();
  // Gives the old page time to go, so that the next script runs in the new one and does not read
  // the theme before the reload.
  std::this_thread::sleep_for(1500ms);
  auto theme = session.in_page(R"JS(
    for (let i = 0; i < 100 && !document.querySelector(".titlebar"); i++)
      await new Promise((done) => setTimeout(done, 50));
    return document.documentElement.dataset.theme;
  )JS");
  ASSERT_TRUE(theme.has_value()) << theme.error();
  // The new page starts without the old root attribute, so the value must come from what was
  // stored.
  EXPECT_EQ(*theme, "light");
  shot("shell-open-dialog-light");
}

TEST(ShellWindow, ARepositoryChosenThroughTheOpenDialogTakesTheWindow) {
  testing::TempDir folder;
  std::filesystem::path repository = folder / "sample-project";
  std::filesystem::create_directories(repository);
  // The arguments are taken by copy because the program and its -C folder are put in front of
  // them: "add README.md" becomes "/usr/bin/git -C <repository> add README.md". An empty global
  // configuration keeps the settings of whoever runs the tests out. The ASSERT leaves only this
  // lambda, so after a failed command the test is marked as failed but goes on.
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/git", "-C", repository.string()});
    auto result = testing::run_program(args, {{{"GIT_CONFIG_GLOBAL", "/dev/null"}}});
    ASSERT_EQ(result.exit_status, 0) << result.err;
  };
  // The branch is named outright, so the result does not hang on git's own default.
  git({"init", "-q", "-b", "main"});
  // The stream is a temporary that is closed at the end of this statement, so the text is on disk
  // before git adds the file.
  std::ofstream(repository / "README.md") << "hello\n";
  git({"add", "README.md"});
  // With no global configuration there is no identity to fall back on, so the commit brings its
  // own.
  git({"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "-m", "First"});

  WindowSession session("shell-repository");
  XClient& x = session.x();
  ASSERT_TRUE(wait_until([&] { return main_viewable(x); }, 15s));
  // The answer has to be waiting before the script clicks "From file system".
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(R"JS(
    const wait = async (find) => {
      for (let i = 0; i < 200 && !find(); i++) await new Promise((done) => setTimeout(done, 50));
      return find();
    };
    const choice = await wait(() => [...document.querySelectorAll(".open-dialog-choices button")]
        .find((b) => b.textContent === "From file system"));
    choice.click();
    await wait(() => document.querySelector(".app-repository"));
    return {
      dialogs: document.querySelectorAll("[role='dialog']").length,
      empty: document.querySelectorAll(".empty-state").length,
      tabs: document.querySelectorAll(".titlebar-tabs [role='tab']").length,
    };
  )JS");
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // Opening the repository must close the dialog and replace the empty state, not merely lie on
  // top of it.
  EXPECT_EQ((*opened)["dialogs"], 0);
  EXPECT_EQ((*opened)["empty"], 0);
  EXPECT_GE((*opened)["tabs"], 1);
  // The window keeps its id for the rest of the test, so this one lookup serves the later pictures
  // as well.
  auto main = x.window_with_role("main");
  ASSERT_TRUE(main.has_value());
  std::this_thread::sleep_for(800ms);
  EXPECT_TRUE(x.save_png(main->id, WindowSession::artifacts() / "shell-repository-dark.png"));
  check_accessibility_at(session, "shell-repository-dark");
  // The settings are closed again in the same script, so the light picture shows the repository
  // and not the dialog.
  auto light = session.in_page(R"JS(
    document.querySelector("[aria-label='Settings']").click();
    await new Promise((done) => setTimeout(done, 200));
    document.querySelector("[aria-label='Always use the light appearance']").click();
    document.querySelector("[aria-label='Close settings']").click();
    await new Promise((done) => setTimeout(done, 200));
    return document.documentElement.dataset.theme;
  )JS");
  ASSERT_TRUE(light.has_value()) << light.error();
  EXPECT_EQ(*light, "light");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(x.save_png(main->id, WindowSession::artifacts() / "shell-repository-light.png"));
  check_accessibility_at(session, "shell-repository-light");

  // With the tab closed the empty window offers the ways in, the repository among the recent
  // ones, and one click on it opens it again.
  auto empty = session.in_page(R"JS(
    const wait = async (find) => {
      for (let i = 0; i < 200 && !find(); i++) await new Promise((done) => setTimeout(done, 50));
      return find();
    };
    document.querySelector("[aria-label='Close sample-project']").click();
    const card = await wait(() => document.querySelector(".empty-state-card"));
    await wait(() => card.querySelector(".open-dialog-recent li"));
    return {
      mark: card.querySelector("img.empty-state-mark").getAttribute("src").includes("vellumark-large"),
      buttons: [...card.querySelectorAll(":scope > button, .empty-state-choices button")].map((b) => b.textContent),
      recent: [...card.querySelectorAll(".open-dialog-recent .open-dialog-name")].map((n) => n.textContent),
    };
  )JS");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ((*empty)["mark"], true) << "the splash screen's picture";
  // The selector takes the card's direct button and the choices but not the buttons in the recent
  // list, so the repository does not turn up among these.
  EXPECT_EQ((*empty)["buttons"],
            Json::array({"Add repository", "From file system", "From remote"}));
  // The entry is shown by its folder name, the last part of the path, and not by the full path.
  EXPECT_EQ((*empty)["recent"], Json::array({"sample-project"}));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(x.save_png(main->id, WindowSession::artifacts() / "shell-empty-recent-light.png"));
  check_accessibility_at(session, "shell-empty-recent-light");
  // Only the look of the page is switched for the picture; the light choice made in the settings
  // is not changed through them.
  auto dark = session.in_page(R"JS(
    document.documentElement.setAttribute("data-theme", "dark");
    document.documentElement.style.colorScheme = "dark";
  )JS");
  ASSERT_TRUE(dark.has_value()) << dark.error();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(x.save_png(main->id, WindowSession::artifacts() / "shell-empty-recent-dark.png"));
  check_accessibility_at(session, "shell-empty-recent-dark");
  // No chooser answer is queued for this step, so the recent entry has to open its repository by
  // its own path.
  auto reopened = session.in_page(R"JS(
    document.querySelector(".empty-state-card .open-dialog-recent li button").click();
    for (let i = 0; i < 200 && !document.querySelector(".app-repository"); i++)
      await new Promise((done) => setTimeout(done, 50));
    return document.querySelectorAll(".titlebar-tabs [role='tab']").length;
  )JS");
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  // Exactly one: the closed tab has returned, with no second one beside it.
  EXPECT_EQ(*reopened, 1);
}

}  // namespace
}  // namespace vellumark::e2e
