#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_state.h"
#include "platform/window_shell.h"

namespace vellumark {

// The command line the application was started with, program path first.
struct LaunchArguments {
  std::vector<std::string> argv;
};

// Prepares the application once the shell has created its windows: the main window's frame,
// the data and resource folders, tool settings, diagnostics, the bundled Git, the process-wide
// handle, the operation log, and AppState. A failure is the text the shell reports.
std::expected<std::shared_ptr<AppState>, std::string> setup_app(const platform::AppHandle& app,
                                                                const LaunchArguments& launch);

// Before the process exits: ends the background work setup installed (the remote-tag
// refreshes) and waits for it, so no thread outlives what it uses.
void end_app_background_work();

// The first argument after the program path that names an existing file or folder, as
// written ("-v" is the diagnostics flag, never a launch path); without one, the first that is
// no option, so that opening a path that does not exist fails where the user sees it.
std::optional<std::filesystem::path> launch_path_argument(const std::vector<std::string>& argv);

// The handle background threads emit events through; empty until setup has run.
platform::AppHandle global_app_handle();

}  // namespace vellumark
