#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "context/generated_context.h"
#include "platform/gtk/shell_builder.h"
#include "platform/gtk/shell_hooks.h"
#include "platform/window_shell.h"

namespace vellumark::platform::gtk {

// The desktop shell on GTK 3 and WebKitGTK: the configured windows, each with one web view
// that shows the embedded interface, the IPC channel with the page, events to the page, the
// native choosers and the desktop's launcher. GTK is touched only on the main thread; the
// WindowShell calls may come from any thread and are carried over to it.
class GtkShell : public WindowShell, public std::enable_shared_from_this<GtkShell> {
 public:
  GtkShell(ShellBuilder builder, context::GeneratedContext context, ShellHooks hooks);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Creates the windows, runs setup, loads the pages and runs the event loop until the
  // application exits: the exit status, or the shell's description of what failed.
  std::expected<int, std::string> run();
  bool restart_requested() const { return restart_requested_; }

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
  void after_events_delivered(std::function<void()> done) override;

  // What the shell's own commands use; main thread only.
  GtkWindow* gtk_window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  ShellResult toggle_maximize(std::string_view label);
  ShellResult start_dragging(std::string_view label);
  // An event to the listeners of one window.
  ShellResult emit_to(std::string target, std::string_view name, std::string_view payload_json);
  std::uint64_t add_listener(std::string_view label, std::string event);
  void remove_listener(std::string_view label, std::uint64_t id);
  void request_exit(int status, bool restart);
  const context::GeneratedContext& generated_context() const { return context_; }
  const ShellBuilder& builder() const { return builder_; }
  const ShellHooks& hooks() const { return hooks_; }

 private:
  struct Window;
  struct QueuedEvent {
    std::optional<std::string> target;
    std::string name;
    std::string payload_json;
  };

  Window* find(std::string_view label) const;
  void create_web_context();
  void create_window(const context::WindowConfig& config);
  void create_view(Window& window, const context::WindowConfig& config);
  static void connect_window_signals(Window& window);
  void on_script_message(Window& window, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_window_destroyed(Window& window);
  ShellResult queue_event(QueuedEvent event);
  void flush_events();
  ShellResult on_window(std::string_view label, const std::function<ShellResult(Window&)>& change);

  static void handle_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                    gpointer);

  ShellBuilder builder_;
  context::GeneratedContext context_;
  ShellHooks hooks_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  std::uint64_t next_listener_ = 0;
  int exit_status_ = 0;
  bool restart_requested_ = false;
  bool quitting_ = false;

  std::mutex events_lock_;
  std::vector<QueuedEvent> queued_events_;
  bool flush_scheduled_ = false;
  std::chrono::steady_clock::time_point last_flush_;
  // Waiting for the events queued before them to be handed to the pages.
  std::vector<std::function<void()>> after_flush_;
};

// Starts GTK (or says why it cannot), runs the shell, and re-executes the program when the
// page asked for a restart.
std::expected<int, std::string> run_shell(ShellBuilder builder, context::GeneratedContext context,
                                          ShellHooks hooks = {});

}  // namespace vellumark::platform::gtk
