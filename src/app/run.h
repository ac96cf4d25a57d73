#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <expected>
#include <functional>
#include <string>

#include "app/main_window_watchdog.h"
#include "context/generated_context.h"
#include "platform/gtk/shell_builder.h"
#include "platform/gtk/shell_hooks.h"

namespace vellumark {

// The application context is built on a thread of its own with exactly this much stack.
inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

// Runs `build` on a new thread with `stack_bytes` of stack and waits for it. The failure is the
// line start-up reports: the thread could not be created, or `build` ended abnormally.
std::expected<context::GeneratedContext, std::string> build_context_on_thread(
    std::size_t stack_bytes, const std::function<context::GeneratedContext()>& build);

struct StartupOptions {
  std::function<context::GeneratedContext()> build_context = context::build_generated_context;
  platform::gtk::ShellHooks hooks;
  // Consulted before the dispatcher for every backend call (the test build's own commands);
  // true when it took the call.
  std::function<bool(platform::gtk::ShellCall& call)> before_dispatch;
  std::FILE* errors = stderr;
  // How long after setup the backend releases a main window the page never released.
  std::chrono::milliseconds main_window_watchdog = kMainWindowWatchdogDelay;
};

// Turns the process into the desktop application and runs its event loop; the exit status
// (101 when start-up fails).
int run(int argc, char** argv);
int run_application(int argc, char** argv, StartupOptions options);

}  // namespace vellumark
