#include "app/main_window_watchdog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/headless_shell.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;

// Keeps what was scheduled so the test decides when time has passed.
struct ManualScheduler {
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::function<void()>> jobs;
  DelayedJobScheduler schedule() {
    return [this](std::chrono::milliseconds delay, std::function<void()> job) {
      delays.push_back(delay);
      jobs.push_back(std::move(job));
    };
  }
  void run_all() {
    for (auto& job : jobs) job();
  }
};

std::shared_ptr<platform::HeadlessShell> configured_shell() {
  auto shell = std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  shell->create_configured_windows();
  return shell;
}

TEST(MainWindowWatchdog, ReleasesTheWindowOnlyWhenThePageNeverDid) {
  struct Case {
    const char* name;
    std::function<void(platform::HeadlessShell&)> page;
    bool steps_in;
  };
  const Case cases[] = {
      {"page never asked", [](platform::HeadlessShell&) {}, true},
      {"page released the window, then the user minimised it",
       [](platform::HeadlessShell& shell) {
         ASSERT_TRUE(shell.show_window("main"));
         ASSERT_TRUE(shell.focus_window("main"));
         ASSERT_TRUE(shell.close_window("splashscreen"));
         ASSERT_TRUE(shell.minimize_window("main"));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shell = configured_shell();
    ManualScheduler scheduler;
    arm_main_window_watchdog(shell, 1500ms, scheduler.schedule());
    ASSERT_EQ(scheduler.delays, std::vector{std::chrono::milliseconds(1500)});
    // Nothing happens before the delay has passed.
    EXPECT_FALSE(shell->window("main")->visible);
    EXPECT_TRUE(shell->has_window("splashscreen"));

    c.page(*shell);
    scheduler.run_all();
    EXPECT_FALSE(shell->has_window("splashscreen"));
    auto main = shell->window("main");
    ASSERT_TRUE(main.has_value());
    EXPECT_TRUE(main->visible);
    EXPECT_TRUE(main->focused);
    // Stepping in would have restored the window the user minimised.
    EXPECT_EQ(main->minimized, !c.steps_in);
    // A second run (the page asking late) changes nothing and reports nothing to do.
    EXPECT_FALSE(release_main_window_if_still_held(*shell));
  }
}

TEST(MainWindowWatchdog, TheSplashScreenClosesEvenWhenMainCannotBeShown) {
  auto shell = configured_shell();
  shell->fail_requests_on("main", "the window is gone");
  EXPECT_TRUE(release_main_window_if_still_held(*shell));
  EXPECT_FALSE(shell->has_window("splashscreen"));
}

TEST(MainWindowWatchdog, AShellThatEndedBeforeTheDelayIsLeftAlone) {
  ManualScheduler scheduler;
  std::weak_ptr<platform::HeadlessShell> watched;
  {
    auto shell = configured_shell();
    watched = shell;
    arm_main_window_watchdog(shell, 1ms, scheduler.schedule());
  }
  ASSERT_TRUE(watched.expired());
  scheduler.run_all();  // must not touch the destroyed shell
  SUCCEED();
}

TEST(MainWindowWatchdog, TheDefaultDelayLiesJustPastThePagesOwnLatestRelease) {
  // The page releases the window at the latest 10 s after it starts; the watchdog must never
  // beat a live page to it, nor leave a dead one on the splash screen for long.
  EXPECT_GT(kMainWindowWatchdogDelay, 10000ms);
  EXPECT_LE(kMainWindowWatchdogDelay, 15000ms);
}

}  // namespace
}  // namespace vellumark
