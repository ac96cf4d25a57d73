#include "app/main_window_watchdog.h"

#include "diagnostics/diagnostics_log.h"

namespace vellumark {

bool release_main_window_if_still_held(platform::WindowShell& shell) {
  if (!shell.has_window("splashscreen")) return false;
  // Each step on its own: a failure to focus must not keep the splash screen up.
  if (shell.has_window("main")) {
    (void)shell.show_window("main");
    (void)shell.focus_window("main");
  }
  (void)shell.close_window("splashscreen");
  return true;
}

void arm_main_window_watchdog(std::weak_ptr<platform::WindowShell> shell,
                              std::chrono::milliseconds delay,
                              const DelayedJobScheduler& schedule) {
  schedule(delay, [shell = std::move(shell)] {
    auto alive = shell.lock();
    if (alive && release_main_window_if_still_held(*alive)) {
      record_app_diagnostic("window", "the page never released the main window; released it");
    }
  });
}

}  // namespace vellumark
