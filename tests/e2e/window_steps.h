#pragma once

// Steps the journeys share on the real window: waiting for the main window, a screenshot into
// the artifacts folder with its accessibility check, and a new window size.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "accessibility_check.h"
#include "window_session.h"

namespace vellumark::e2e {

inline void wait_for_main_window(WindowSession& session) {
  ASSERT_TRUE(wait_until(
      [&] {
        auto main = session.x().window_with_role("main");
        return main && main->viewable;
      },
      std::chrono::seconds(15)));
}

// Every screenshot is also an accessibility check of the page it shows (accessibility_check.h),
// and a violation on any screen fails the journey. Only an open native prompt leaves a screen
// unchecked.
inline void check_accessibility_at(WindowSession& session, const std::string& name) {
  AccessibilityReport report = check_accessibility(session, name);
  EXPECT_TRUE(report.checked || report.prompt_open) << name << ": " << describe(report);
  EXPECT_TRUE(report.violations.empty()) << name << ": " << describe(report);
}

inline void screenshot(WindowSession& session, const std::string& name) {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  auto main = session.x().window_with_role("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_TRUE(session.x().save_png(main->id, WindowSession::artifacts() / (name + ".png")));
  check_accessibility_at(session, name);
}

// Through the driver's window size; settles once the X server sees the new size.
inline void resize_window(WindowSession& session, int width, int height) {
  auto resized =
      session.driver().command("POST", "/window/rect", {{"width", width}, {"height", height}});
  ASSERT_TRUE(resized.has_value()) << resized.error();
  ASSERT_TRUE(wait_until(
      [&] {
        auto main = session.x().window_with_role("main");
        return main && main->width == width && main->height == height;
      },
      std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace vellumark::e2e
