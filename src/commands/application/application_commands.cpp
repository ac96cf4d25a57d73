/*
 * Handles the change from splash screen to main window and the commands around the diagnostics
 * log. Window steps run in a fixed order and stop at the first failure, whose text goes back to
 * the interface. The log commands switch logging on or off, report the log's path, open the log
 * and add update-check entries. Those entries are written only when their words come from fixed
 * lists.
 */
#include "commands/application/application_commands.h"

#include <fcntl.h>
#include <unistd.h>
#include <array>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "errors/credential_guidance.h"
#include "errors/os_error.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::array<std::string_view, 4> kUpdateCheckSources = {"manual", "periodic", "startup",
                                                                 "install"};
constexpr std::array<std::string_view, 4> kUpdateCheckOutcomes = {"started", "available",
                                                                  "not_available", "error"};

// A failure of the window library reaches the interface as its own text.
std::string window_error_to_ui_message(std::string error) {
  return add_https_credential_guidance(std::move(error));
}

std::expected<void, std::string> show_main_window(const CommandContext& context,
                                                  const contract::ShowMainWindowArguments&) {
  platform::WindowShell& shell = *context.app;
  // A missing main window is not an error; the splash screen is still closed. If showing or
  // focusing fails, the function returns before that step, so the splash screen stays open.
  if (shell.has_window("main")) {
    if (auto shown = shell.show_window("main"); !shown) {
      return std::unexpected(window_error_to_ui_message(shown.error()));
    }
    if (auto focused = shell.focus_window("main"); !focused) {
      return std::unexpected(window_error_to_ui_message(focused.error()));
    }
  }
  if (shell.has_window("splashscreen")) {
    if (auto closed = shell.close_window("splashscreen"); !closed) {
      return std::unexpected(window_error_to_ui_message(closed.error()));
    }
  }
  return {};
}

// Whether -v keeps diagnostics on whatever the setting says.
bool configure_app_diagnostics(const CommandContext&,
                               const contract::ConfigureAppDiagnosticsArguments& args) {
  bool forced = set_app_diagnostics_enabled(args.enabled);
  // Slow git logging follows the setting but stays on when diagnostics are forced: enabled false
  // with forced true still gives true.
  set_slow_git_command_logging(args.enabled || forced);
  return forced;
}

std::optional<std::string> app_diagnostics_log_path_command(
    const CommandContext&, const contract::AppDiagnosticsLogPathArguments&) {
  auto path = app_diagnostics_log_path();
  if (!path) return std::nullopt;
  // A path on disk need not be valid UTF-8, so it is converted with possible loss before it goes
  // to the interface. The result is for display and may differ from the real path.
  return text::to_utf8_lossy(path->native());
}

std::expected<void, std::string> open_app_diagnostics_log(
    const CommandContext& context, const contract::OpenAppDiagnosticsLogArguments&) {
  auto path = app_diagnostics_log_path();
  if (!path) return std::unexpected("could not resolve app diagnostics log path");
  // Opening the file here makes sure it exists before another program is asked to show it. Without
  // O_TRUNC an existing log keeps its contents, and the descriptor is closed again at once.
  int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(
        fmt::format("could not prepare app diagnostics log: {}", os_error_text(errno)));
  }
  ::close(fd);
  // The native path is used here, not the lossy text, so the file opened is the one just prepared.
  if (auto opened = context.app->open_with_default_app(path->native()); !opened) {
    return std::unexpected(fmt::format("could not open app diagnostics log: {}", opened.error()));
  }
  return {};
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& allowed, std::string_view value) {
  // The comparison is exact and case-sensitive, so "Manual" does not match "manual".
  for (std::string_view entry : allowed) {
    if (entry == value) return true;
  }
  return false;
}

void record_update_check_diagnostic(const CommandContext&,
                                    const contract::RecordUpdateCheckDiagnosticArguments& args) {
  // Both words must be known, otherwise nothing is recorded and no error is returned. Source
  // "manual" with outcome "started" logs "source=manual outcome=started", so free text from the
  // interface can't enter the log here.
  if (one_of(kUpdateCheckSources, args.source) && one_of(kUpdateCheckOutcomes, args.outcome)) {
    record_app_diagnostic("update_check",
                          fmt::format("source={} outcome={}", args.source, args.outcome));
  }
}

}  // namespace

std::vector<CommandHandler> application_commands() {
  return {
      command(show_main_window),
      command(configure_app_diagnostics),
      command(app_diagnostics_log_path_command),
      command(open_app_diagnostics_log),
      command(record_update_check_diagnostic),
  };
}

}  // namespace vellumark
