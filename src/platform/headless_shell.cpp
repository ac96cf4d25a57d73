/*
 * Keeps the state of a window shell in memory under one mutex. A request on a window looks first
 * for a failure registered for its label, then for the window, and only then touches the record.
 * Events and opened paths are appended in call order, and nothing here removes them. The getters
 * for windows, events and opened paths return copies made under the lock, so a result stays valid
 * while other threads go on. The two folders are set in the constructor and not changed later, so
 * they are read without the lock.
 */
#include "platform/headless_shell.h"

namespace vellumark::platform {

HeadlessShell::HeadlessShell(std::filesystem::path data_dir, std::filesystem::path resource_dir)
    : data_dir_(std::move(data_dir)), resource_dir_(std::move(resource_dir)) {}

void HeadlessShell::create_configured_windows() {
  add_window("main", Window{.visible = false});
  add_window("splashscreen", Window{.visible = true, .focused = true});
}

void HeadlessShell::add_window(std::string label, Window window) {
  std::lock_guard guard(lock_);
  // An existing record under this label is replaced, state and all.
  windows_[std::move(label)] = window;
}

void HeadlessShell::fail_requests_on(std::string label, std::string error_text) {
  std::lock_guard guard(lock_);
  // The label need not have a window yet, and a second call replaces the text. Events and opened
  // files carry no window label, so they are not affected.
  failing_[std::move(label)] = std::move(error_text);
}

bool HeadlessShell::has_window(std::string_view label) const {
  std::lock_guard guard(lock_);
  return windows_.find(label) != windows_.end();
}

// The change is a plain function pointer, so only lambdas without captures fit. It runs with the
// lock held, and the mutex is not recursive, so it must not call back into the shell.
ShellResult HeadlessShell::change_window(std::string_view label, void (*change)(Window&)) {
  std::lock_guard guard(lock_);
  // Checked before the lookup: a label with a registered failure gives that text even when it has
  // no window.
  if (auto failing = failing_.find(label); failing != failing_.end()) {
    return std::unexpected(failing->second);
  }
  auto window = windows_.find(label);
  if (window == windows_.end()) return std::unexpected("window not found");
  change(window->second);
  return {};
}

ShellResult HeadlessShell::show_window(std::string_view label) {
  return change_window(label, [](Window& w) {
    w.visible = true;
    w.minimized = false;
  });
}

ShellResult HeadlessShell::focus_window(std::string_view label) {
  return change_window(label, [](Window& w) { w.focused = true; });
}

ShellResult HeadlessShell::minimize_window(std::string_view label) {
  return change_window(label, [](Window& w) { w.minimized = true; });
}

// Does its own lookup because it erases the record instead of changing it. A failure registered
// for the label stays, and applies again if the window is added anew.
ShellResult HeadlessShell::close_window(std::string_view label) {
  std::lock_guard guard(lock_);
  if (auto failing = failing_.find(label); failing != failing_.end()) {
    return std::unexpected(failing->second);
  }
  auto window = windows_.find(label);
  if (window == windows_.end()) return std::unexpected("window not found");
  windows_.erase(window);
  return {};
}

// Repeats the steps of change_window because the new value would have to be captured.
ShellResult HeadlessShell::set_window_decorations(std::string_view label, bool decorated) {
  std::lock_guard guard(lock_);
  if (auto failing = failing_.find(label); failing != failing_.end()) {
    return std::unexpected(failing->second);
  }
  auto window = windows_.find(label);
  if (window == windows_.end()) return std::unexpected("window not found");
  window->second.decorated = decorated;
  return {};
}

ShellResult HeadlessShell::emit_event(std::string_view name, std::string_view payload_json) {
  std::lock_guard guard(lock_);
  events_.push_back(Event{std::string(name), std::string(payload_json)});
  return {};
}

std::expected<std::filesystem::path, std::string> HeadlessShell::app_data_dir() const {
  // An empty path given to the constructor makes this request fail, which lets a caller exercise
  // that case.
  if (data_dir_.empty()) return std::unexpected("no application data folder");
  return data_dir_;
}

std::expected<std::filesystem::path, std::string> HeadlessShell::resource_dir() const {
  if (resource_dir_.empty()) return std::unexpected("no application resource folder");
  return resource_dir_;
}

std::expected<std::filesystem::path, std::string> HeadlessShell::documents_dir() const {
  return data_dir_ / "documents";
}

ShellResult HeadlessShell::open_with_default_app(std::string_view path_or_url) {
  std::lock_guard guard(lock_);
  opened_.emplace_back(path_or_url);
  return {};
}

std::optional<HeadlessShell::Window> HeadlessShell::window(std::string_view label) const {
  std::lock_guard guard(lock_);
  auto window = windows_.find(label);
  if (window == windows_.end()) return std::nullopt;
  return window->second;
}

std::vector<HeadlessShell::Event> HeadlessShell::events() const {
  std::lock_guard guard(lock_);
  return events_;
}

std::vector<std::string> HeadlessShell::opened() const {
  std::lock_guard guard(lock_);
  return opened_;
}

}  // namespace vellumark::platform
