#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_shell.h"

namespace vellumark::platform {

// A shell without a display: windows are records of their state, events and opened files are
// kept for inspection. Tests and the developer tools run the real backend under it.
class HeadlessShell : public WindowShell {
 public:
  struct Window {
    bool visible = false;
    bool focused = false;
    bool minimized = false;
    bool decorated = true;
  };
  struct Event {
    std::string name;
    std::string payload_json;
  };

  HeadlessShell(std::filesystem::path data_dir, std::filesystem::path resource_dir);

  // The windows of the configuration: "main" hidden, "splashscreen" shown.
  void create_configured_windows();
  void add_window(std::string label, Window window);
  // Makes every request on this window fail with the text (for testing failure paths).
  void fail_requests_on(std::string label, std::string error_text);

  bool has_window(std::string_view label) const override;
  ShellResult show_window(std::string_view label) override;
  ShellResult focus_window(std::string_view label) override;
  ShellResult close_window(std::string_view label) override;
  ShellResult minimize_window(std::string_view label) override;
  ShellResult set_window_decorations(std::string_view label, bool decorated) override;
  ShellResult emit_event(std::string_view name, std::string_view payload_json) override;
  std::expected<std::filesystem::path, std::string> app_data_dir() const override;
  std::expected<std::filesystem::path, std::string> resource_dir() const override;
  std::expected<std::filesystem::path, std::string> documents_dir() const override;
  ShellResult open_with_default_app(std::string_view path_or_url) override;

  std::optional<Window> window(std::string_view label) const;
  std::vector<Event> events() const;
  std::vector<std::string> opened() const;

 private:
  ShellResult change_window(std::string_view label, void (*change)(Window&));

  mutable std::mutex lock_;
  std::filesystem::path data_dir_;
  std::filesystem::path resource_dir_;
  std::map<std::string, Window, std::less<>> windows_;
  std::map<std::string, std::string, std::less<>> failing_;
  std::vector<Event> events_;
  std::vector<std::string> opened_;
};

}  // namespace vellumark::platform
