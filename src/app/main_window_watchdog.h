#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/window_shell.h"

namespace vellumark {

// The page releases the hidden main window itself, at the latest 10 s after it starts. A page
// that dies before it gets there would leave only the splash screen, which has no frame and
// cannot be closed; a little after the page's own limit the backend releases the window.
inline constexpr std::chrono::milliseconds kMainWindowWatchdogDelay{12000};

// Runs a job once, after the delay, on the thread that owns the windows.
using DelayedJobScheduler =
    std::function<void(std::chrono::milliseconds delay, std::function<void()> job)>;

// Shows and focuses "main" and closes the splash screen, but only while the splash screen is
// still open (the page never released the window). True when it had to step in.
bool release_main_window_if_still_held(platform::WindowShell& shell);

// Schedules the release above for `delay` from now; a shell already gone is left alone.
void arm_main_window_watchdog(std::weak_ptr<platform::WindowShell> shell,
                              std::chrono::milliseconds delay, const DelayedJobScheduler& schedule);

}  // namespace vellumark
