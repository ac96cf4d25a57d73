#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vellumark::platform {

using ShellResult = std::expected<void, std::string>;

// What happened to a window, as the shell reports it with the window's label.
enum class WindowEvent {
  Resized,
  Moved,
  CloseRequested,
  Destroyed,
  Focused,
  ScaleFactorChanged,
  DragDrop,
  ThemeChanged,
};

// Where the answer of one call from the page goes. Answered exactly once, from any thread;
// the shell delivers it to the page on its main thread.
class CallReply {
 public:
  virtual ~CallReply() = default;
  // The result's JSON text.
  virtual void resolve(std::string json_text) = 0;
  // The whole message; the page receives it as one JSON string.
  virtual void reject(std::string message) = 0;
  // A failure whose kind the command layer knows: the page receives `failure_json`, an object
  // whose "message" is `message` with the kind beside it. A reply that is no page's takes the
  // message alone.
  virtual void reject_with_kind(std::string message, const std::string& /*failure_json*/) {
    reject(std::move(message));
  }
};

// What the application needs of the desktop shell that owns its windows and web view.
// The GTK shell implements it for the real window; the headless shell for tests and tools.
// Every failure is the shell's own text, which reaches the interface unchanged.
class WindowShell {
 public:
  virtual ~WindowShell() = default;

  virtual bool has_window(std::string_view label) const = 0;
  virtual ShellResult show_window(std::string_view label) = 0;
  virtual ShellResult focus_window(std::string_view label) = 0;
  virtual ShellResult close_window(std::string_view label) = 0;
  virtual ShellResult minimize_window(std::string_view label) = 0;
  virtual ShellResult set_window_decorations(std::string_view label, bool decorated) = 0;

  // An event to every listener in every window; the payload is JSON text.
  virtual ShellResult emit_event(std::string_view name, std::string_view payload_json) = 0;
  // Calls `done` (on any thread) once the events emitted so far have been handed to the pages,
  // so a busy stream can wait for the page before it sends more. Where events are delivered
  // as they are emitted, at once.
  virtual void after_events_delivered(std::function<void()> done) {
    auto run = std::move(done);
    run();
  }

  virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;
  virtual std::expected<std::filesystem::path, std::string> resource_dir() const = 0;
  virtual std::expected<std::filesystem::path, std::string> documents_dir() const = 0;

  // Opens a file or a URL in the program the desktop associates with it.
  virtual ShellResult open_with_default_app(std::string_view path_or_url) = 0;
};

// The application handle: what commands and background threads emit events through.
using AppHandle = std::shared_ptr<WindowShell>;

}  // namespace vellumark::platform
