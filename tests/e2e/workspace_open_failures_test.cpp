// Opening something that is no repository fails visibly in the real window: each failure shows
// its message (the backend's own text, or the initialisation prompt for a plain folder) and the
// title bar's status indicator keeps showing the failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "page_script.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct OpenFailure {
  std::string name;
  fs::path path;
  // What the window shows: a text of the empty state's error, or the prompt's title.
  std::string shown;
  // The status indicator's label.
  std::string status;
  bool prompt = false;
};

TEST(WorkspaceOpenFailures, EachFailedOpenShowsItsMessageAndTheStatusKeepsIt) {
  testing::TempDir place;
  const fs::path file = place.path() / "notes.txt";
  std::ofstream(file) << "not a folder\n";
  const fs::path plain = place.path() / "plain";
  fs::create_directories(plain);
  // A folder the program may not enter. Root enters every folder whatever its mode, so there
  // the folder lies under a file instead, which no one can enter either.
  fs::path locked = place.path() / "locked";
  std::string locked_status;
  if (::geteuid() == 0) {
    locked = file / "locked";
    locked_status = "repository path does not exist: " + locked.string();
  } else {
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::none);
    locked_status =
        "Git failed: fatal: cannot change to '" + locked.string() + "': Permission denied";
  }
  const fs::path missing = place.path() / "missing";
  const std::vector<OpenFailure> cases = {
      {"a missing path", missing, "repository path does not exist: " + missing.string(),
       "repository path does not exist: " + missing.string()},
      {"a file", file,
       "Git failed: fatal: cannot change to '" + file.string() + "': Not a directory",
       "Git failed: fatal: cannot change to '" + file.string() + "': Not a directory"},
      {"a folder that is no repository", plain, "Initialize Git repository",
       "path is not a Git repository: " + plain.string(), true},
      {"a folder without permission", locked, locked_status, locked_status},
  };

  WindowSession session("open-failures");
  wait_for_main_window(session);

  for (const OpenFailure& failure : cases) {
    SCOPED_TRACE(failure.name);
    session.queue_chooser_answers({failure.path.string()});
    auto shown = session.in_page(page_script_helpers() +
                                 "const expected = " + Json(failure.status).dump() + ";" + R"JS(
      const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
        byText(".empty-state button", "Add repository"), 15000);
      if (!start.closest("[role='dialog']")) click(start);
      click(await wait(() => byText("[role='dialog'] button", "From file system")));
      const status = () => el(".titlebar-status");
      try {
        await wait(() => status()?.getAttribute("aria-label") === expected, 10000);
      } catch {
        return { status: status()?.getAttribute("aria-label"), error: el("[role='alert']")?.textContent ?? null };
      }
      const prompt = el("[role='dialog'] h2");
      const error = el(".empty-state [role='alert']");
      const result = {
        prompt: prompt?.textContent ?? null,
        promptText: prompt?.closest("[role='dialog']").textContent ?? null,
        error: error?.textContent ?? null,
        status: status().getAttribute("aria-label"),
        tooltip: status().title,
      };
      // The prompt's cancel leaves the failure on the status indicator.
      const cancel = byText("[role='dialog'] button", "Cancel");
      if (cancel) {
        click(cancel);
        await wait(() => !el("[role='dialog']"));
        result.statusAfterCancel = status().getAttribute("aria-label");
      }
      return result;
    )JS");
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ((*shown)["status"], failure.status);
    EXPECT_EQ((*shown)["tooltip"], failure.status);
    if (failure.prompt) {
      EXPECT_EQ((*shown)["prompt"], failure.shown);
      EXPECT_NE((*shown)["promptText"].get<std::string>().find(failure.path.string()),
                std::string::npos);
      EXPECT_EQ((*shown)["statusAfterCancel"], failure.status);
    } else {
      EXPECT_EQ((*shown)["error"], failure.shown);
    }
  }
  screenshot(session, "open-failure-dark");
}

// "vellumark PATH" from a terminal fails as the Open dialog does: a folder that is no
// repository asks to initialise it, a path that names nothing says so, and the status keeps
// the failure instead of "All good". No Open dialog covers the answer.
TEST(WorkspaceOpenFailures, ACommandLinePathThatDoesNotOpenSaysWhy) {
  testing::TempDir place;
  const fs::path plain = place.path() / "plain";
  fs::create_directories(plain);
  const fs::path missing = place.path() / "missing";
  const std::vector<OpenFailure> cases = {
      {"a folder that is no repository", plain, "Initialize Git repository",
       "path is not a Git repository: " + plain.string(), true},
      {"a missing path", missing, "repository path does not exist: " + missing.string(),
       "repository path does not exist: " + missing.string()},
  };
  for (const OpenFailure& failure : cases) {
    SCOPED_TRACE(failure.name);
    WindowSession session("open-command-line-" + std::string(failure.prompt ? "plain" : "missing"),
                          CommandLine{}, {failure.path.string()});
    wait_for_main_window(session);
    auto shown = session.in_page(
        page_script_helpers() + "const expected = " + Json(failure.status).dump() + ";" + R"JS(
      const status = () => el(".titlebar-status");
      try {
        await wait(() => status()?.getAttribute("aria-label") === expected, 20000);
      } catch {
        return { status: status()?.getAttribute("aria-label") ?? null, dialogs: all("[role='dialog'] h2").map((node) => node.textContent) };
      }
      // What stays on the screen once start-up has settled.
      await sleep(1500);
      const prompt = el("[role='dialog'] h2");
      return {
        status: status().getAttribute("aria-label"),
        kind: status().dataset.status,
        dialogs: all("[role='dialog'] h2").map((node) => node.textContent),
        promptText: prompt?.closest("[role='dialog']").textContent ?? null,
        error: el(".empty-state [role='alert']")?.textContent ?? null,
      };
    )JS",
        40s);
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ((*shown)["status"], failure.status) << shown->dump();
    EXPECT_EQ((*shown)["kind"], "failed");
    screenshot(session, "open-command-line-" + std::string(failure.prompt ? "plain" : "missing"));
    if (failure.prompt) {
      EXPECT_EQ((*shown)["dialogs"], Json::array({failure.shown}));
      EXPECT_NE((*shown)["promptText"].get<std::string>().find(failure.path.string()),
                std::string::npos);
    } else {
      EXPECT_EQ((*shown)["dialogs"], Json::array());
      EXPECT_EQ((*shown)["error"], failure.shown);
    }
  }
  // The prompt's question is the Open dialog's: agreeing makes the folder a repository and
  // opens it.
  WindowSession session("open-command-line-initialized", CommandLine{}, {plain.string()});
  wait_for_main_window(session);
  auto initialized = session.in_page(page_script_helpers() + R"JS(
    await wait(() => byText("[role='dialog'] h2", "Initialize Git repository"), 20000);
    click(byText("[role='dialog'] button", "Initialize repository"));
    await wait(() => !el("[role='dialog']") && el(".titlebar-status")?.dataset.status === "idle", 20000);
    return el(".titlebar-status").getAttribute("aria-label");
  )JS",
                                     40s);
  ASSERT_TRUE(initialized.has_value()) << initialized.error();
  EXPECT_EQ(*initialized, "All good");
  EXPECT_TRUE(fs::exists(plain / ".git"));
}

}  // namespace
}  // namespace vellumark::e2e
