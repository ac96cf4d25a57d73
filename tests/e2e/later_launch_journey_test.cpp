// A second launch while the window is open, tried as a user typing "vellumark PATH" in a
// terminal: it opens no window of its own; the open window brings the repository up in a tab of
// its own, and a folder that is no repository asks, as the Open dialog does, to initialise it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "action_journey_steps.h"
#include "journey_steps.h"
#include "page_script.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The window's program started again by hand, in the window's home and on its display.
testing::StartedProgram launch_again(const WindowSession& session, const fs::path& path) {
  const std::string home = session.home().string();
  testing::ProgramOptions options;
  options.environment = {{"DISPLAY", session.display()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                         {"NO_AT_BRIDGE", "1"},
                         {"HOME", home},
                         {"XDG_DATA_HOME", home + "/.local/share"},
                         {"XDG_CONFIG_HOME", home + "/.config"},
                         {"XDG_CACHE_HOME", home + "/.cache"},
                         {"XDG_RUNTIME_DIR", std::nullopt},
                         {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
  return testing::StartedProgram({automation_program().string(), path.string()}, options);
}

Json later_step(WindowSession& session, const std::string& body) {
  auto done = session.in_page(page_script_helpers() + body, 40s);
  EXPECT_TRUE(done.has_value()) << done.error();
  return done.value_or(Json());
}

TEST(LaterLaunchJourney, ASecondLaunchOpensItsPathInTheOpenWindowAndEnds) {
  testing::TempDir place;
  const fs::path repository = place.path() / "launched";
  init_fixture_repository(repository);
  commit_file(repository, "README.md", "First commit", 1);
  const fs::path plain = place.path() / "plain folder";
  fs::create_directories(plain);

  WindowSession session("later-launch");
  wait_for_main_window(session);
  later_step(session, R"JS(
    await wait(() => byText("[role='dialog'] button", "From file system"), 20000, "the start dialog");
    return true;
  )JS");

  testing::StartedProgram again = launch_again(session, repository);
  Json opened = later_step(session, "const tab = " + Json(tab_selector(repository)).dump() + R"JS(;
    await wait(() => el(tab), 30000, "the launched repository's tab");
    await wait(() => el(".history-pane"), 20000, "its history");
    return { tabs: all(".tab-strip [data-tab-path]").length, dialog: el("[role='dialog'] h2")?.textContent ?? null };
  )JS");
  EXPECT_EQ(opened["tabs"], 1);
  EXPECT_TRUE(opened["dialog"].is_null()) << opened["dialog"];
  // The second launch handed its path over and ended there: no second window.
  int status = again.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  screenshot(session, "later-launch-opened");

  testing::StartedProgram plain_launch = launch_again(session, plain);
  Json asked = later_step(session, R"JS(
    await wait(() => byText("[role='dialog'] h2", "Initialize Git repository"), 30000, "the initialise question");
    return el("[role='dialog']").textContent;
  )JS");
  EXPECT_NE(asked.get<std::string>().find("This folder is not a Git repository yet."),
            std::string::npos)
      << asked;
  status = plain_launch.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  screenshot(session, "later-launch-initialise");
  EXPECT_FALSE(fs::exists(plain / ".git"));
}

}  // namespace
}  // namespace vellumark::e2e
