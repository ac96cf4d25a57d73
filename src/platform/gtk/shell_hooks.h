#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/gtk/shell_builder.h"
#include "platform/window_shell.h"

namespace vellumark::platform::gtk {

class GtkShell;

// Seams for the test build of the program. The shipped program leaves every one empty.
struct ShellHooks {
  // Web views are created controllable by WebDriver (a construct-only property).
  bool views_controlled_by_automation = false;
  // Called with the web context before any web view exists.
  std::function<void(WebKitWebContext* context, GtkShell& shell)> configure_context;
  // Replaces the desktop's default-application launcher.
  std::function<ShellResult(std::string_view path_or_url)> open_with_default_app;
  // Page console messages to standard output.
  bool console_to_stdout = false;
  // Replaces the native file and folder choosers: `kind` is "open" or "save", `options` what
  // the page asked with; the hook answers `reply` with a JSON path or null (cancelled).
  std::function<void(std::string_view kind, const nlohmann::json& options,
                     std::shared_ptr<CallReply> reply)>
      choose_file;
};

}  // namespace vellumark::platform::gtk
