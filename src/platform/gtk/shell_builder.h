#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_shell.h"

namespace vellumark::platform::gtk {

// One call of the page: a backend command with its argument object as the page sent it.
struct ShellCall {
  std::string name;
  std::string payload_json;
  std::string window_label;
  std::shared_ptr<CallReply> reply;
};

// The services whose commands the page reaches as "plugin:dialog|...", "plugin:process|..."
// and "plugin:updater|...".
enum class ShellService { Dialogs, ProcessControl, Updater };

// What start-up gives the shell, in the order the shell learns of it.
struct ShellBuilder {
  std::vector<ShellService> services;
  std::function<void(std::string_view label, WindowEvent event)> window_event;
  std::function<void(WindowShell& shell, std::string_view menu_id)> menu_event;
  // Runs once on the main thread after the windows exist and before any call is dispatched.
  std::function<std::expected<void, std::string>(AppHandle app)> setup;
  // Every call whose name has no "plugin:" prefix; false when no such command exists.
  std::function<bool(ShellCall call)> command;

  ShellBuilder& add_service(ShellService service) {
    services.push_back(service);
    return *this;
  }
  bool has_service(ShellService service) const {
    for (ShellService known : services) {
      if (known == service) return true;
    }
    return false;
  }
};

}  // namespace vellumark::platform::gtk
