/*
 * Runs the application's windows in one GTK main loop, carrying calls from their pages to native
 * code and events back. run_shell prepares the process, then run creates the web context and
 * windows, calls setup, loads the pages and enters the loop. Page messages go through
 * on_script_message to a shell command or the builder's command function. Events are collected
 * under a lock by queue_event and delivered on the main thread by flush_events. Window records
 * have no lock, so on_window and has_window switch to the main thread before they touch them.
 */
#include "platform/gtk/gtk_shell.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "context/asset_server.h"
#include "platform/app_folders.h"
#include "platform/child_groups.h"
#include "platform/child_process.h"
#include "platform/desktop_launcher.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/file_drop.h"
#include "platform/gtk/ipc_bridge.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/navigation_policy.h"
#include "platform/gtk/script_reply.h"
#include "platform/gtk/shell_commands.h"
#include "platform/gtk/window_edges.h"
#include "platform/gtk/window_frame.h"
#include "platform/termination_signals.h"
#include "platform/update/installed_program.h"
#include "platform/update/launch_record.h"

namespace vellumark::platform::gtk {

// The record's address is the user data of the window's signal handlers, so it must stay put and
// stay alive while they can fire. A closed window is therefore marked destroyed and its record
// kept; lookups skip it.
struct GtkShell::Window {
  GtkShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  bool destroyed = false;
  // Size and position as of the last configure-event, kept to tell a resize from a move.
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  std::map<std::uint64_t, std::string> listeners;  // listener id -> event name
  PointerPress last_press;
};

namespace {

// The least time between two batches of events for the pages (half a frame).
constexpr std::chrono::milliseconds kEventBatchInterval{8};

constexpr const char* kWindowNotFound = "window not found";

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Replaces the process with a new run of the program at the path it started from, with the
// same arguments: after an update that path holds the new version.
std::expected<void, std::string> restart_program() {
  // The new run knows nothing of this one's children.
  end_child_groups(kProcessTreeKillGrace);
  // A successful exec never comes back, so reaching this return already means that it failed.
  return std::unexpected("could not restart: " + update::exec_recorded_launch());
}

void log_line(std::string_view line) {
  // The view need not end in a null byte, so its length is passed as the precision.
  std::fprintf(stderr, "[vellumark] %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

GtkShell::GtkShell(ShellBuilder builder, context::GeneratedContext context, ShellHooks hooks)
    : builder_(std::move(builder)), context_(std::move(context)), hooks_(std::move(hooks)) {}

GtkShell::~GtkShell() {
  // The context is still null when the shell is dropped without having been run.
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

// Gives null for an unknown label and for a window already destroyed. The pointer is good only on
// the main thread, where windows are created and destroyed.
GtkShell::Window* GtkShell::find(std::string_view label) const {
  for (const auto& window : windows_) {
    if (!window->destroyed && window->label == label) return window.get();
  }
  return nullptr;
}

GtkWindow* GtkShell::gtk_window(std::string_view label) const {
  Window* window = find(label);
  return window ? GTK_WINDOW(window->window) : nullptr;
}

WebKitWebView* GtkShell::web_view(std::string_view label) const {
  Window* window = find(label);
  return window ? window->view : nullptr;
}

std::vector<std::string> GtkShell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& window : windows_) {
    if (!window->destroyed) labels.push_back(window->label);
  }
  return labels;
}

void GtkShell::create_web_context() {
  auto data_dir = default_app_data_dir();
  auto cache_dir = default_app_cache_dir();
  // Local storage and the rest of the page's data live under the application data folder, so
  // they survive restarts.
  std::string data = data_dir ? (*data_dir / "webview").string() : std::string();
  // Without a data folder the session is ephemeral and this path goes unused. Without a cache
  // folder alone, a null value is passed for that property; the null after it is what ends the
  // argument list.
  std::string cache = cache_dir ? (*cache_dir / "webview").string() : std::string();
  WebKitWebsiteDataManager* manager =
      data.empty() ? webkit_website_data_manager_new_ephemeral()
                   : webkit_website_data_manager_new(
                         "base-data-directory", data.c_str(), "base-cache-directory",
                         cache.empty() ? nullptr : cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The scheme has to be known to the context before a view loads a page from it, and the hook
  // comes last so that it meets a complete context.
  register_asset_scheme(web_context_, context_, log_line);
  if (hooks_.configure_context) hooks_.configure_context(web_context_, *this);
}

void GtkShell::create_window(const context::WindowConfig& config) {
  auto record = std::make_unique<Window>();
  Window& window = *record;
  window.shell = this;
  window.label = config.label;
  // The list takes the record over before any handler is connected. The reference stays valid as
  // the list grows, because the list moves the owning pointers and not the records.
  windows_.push_back(std::move(record));

  create_view(window, config);
  window.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk = GTK_WINDOW(window.window);
  configure_toplevel(gtk, window.view, config);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
  gtk_widget_show(GTK_WIDGET(window.view));
  attach_window_edges(gtk, window.view, config.resizable, &window.last_press);
  // Files dragged in from the desktop are the window's, not the page's: the page hears of them
  // as an event and can take them as attachments; the view never opens them.
  attach_file_drop(window.view, [this, label = config.label](const std::string& payload) {
    (void)emit_to(label, kFileDropEvent, payload);
  });
  connect_window_signals(window);
}

// The window's web view, with the IPC channel to its page and the shell's navigation rules.
void GtkShell::create_view(Window& window, const context::WindowConfig& config) {
  window.content = webkit_user_content_manager_new();
  add_ipc_bridge_script(window.content);
  // The signal is connected before the handler name is registered, so no message can arrive
  // unheard in between. The detail after the two colons has to equal the registered name, or the
  // handler is never called.
  g_signal_connect(window.content, "script-message-with-reply-received::vellumark",
                   G_CALLBACK(handle_script_message), &window);
  webkit_user_content_manager_register_script_message_handler_with_reply(window.content,
                                                                         kIpcHandlerName, nullptr);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-javascript", TRUE, "enable-developer-extras", FALSE,
      "javascript-can-access-clipboard", TRUE, "enable-write-console-messages-to-stdout",
      hooks_.console_to_stdout ? TRUE : FALSE, "enable-back-forward-navigation-gestures", FALSE,
      nullptr);
  window.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                   window.content, "settings", settings, "is-controlled-by-automation",
                   hooks_.views_controlled_by_automation ? TRUE : FALSE, nullptr));
  // The view holds its own reference to the settings. The content manager's reference is kept
  // instead, until on_window_destroyed gives it back.
  g_object_unref(settings);
  paint_view_background(window.view, config);
  attach_navigation_policy(window.view,
                           [this](std::string_view uri) { (void)open_with_default_app(uri); });
}

// The page's load and window requests, and the window's close, destroy, focus, size and move,
// heard for the window record.
void GtkShell::connect_window_signals(Window& window) {
  g_signal_connect(window.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     // A new document has none of the old one's listeners.
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<Window*>(data)->listeners.clear();
                   }),
                   &window);
  g_signal_connect(window.view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;  // pages never open windows of their own
                   }),
                   nullptr);
  g_signal_connect(window.window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* w = static_cast<Window*>(data);
                     if (w->shell->builder_.window_event) {
                       w->shell->builder_.window_event(w->label, WindowEvent::CloseRequested);
                     }
                     // FALSE lets GTK go on and destroy the window: the callback is told of the
                     // close but cannot refuse it.
                     return FALSE;
                   }),
                   &window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* w = static_cast<Window*>(data);
                     w->shell->on_window_destroyed(*w);
                   }),
                   &window);
  g_signal_connect(window.window, "focus-in-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* w = static_cast<Window*>(data);
                     if (w->shell->builder_.window_event) {
                       w->shell->builder_.window_event(w->label, WindowEvent::Focused);
                     }
                     return FALSE;
                   }),
                   &window);
  g_signal_connect(window.window, "configure-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
                     auto* w = static_cast<Window*>(data);
                     // Both comparisons come before the new values are stored. The record starts
                     // at zero, so a first event of 800 by 600 at 0,0 reports a resize and no
                     // move; a later one at 10,0 with the same size reports only a move.
                     bool resized = event->width != w->width || event->height != w->height;
                     bool moved = event->x != w->x || event->y != w->y;
                     w->width = event->width;
                     w->height = event->height;
                     w->x = event->x;
                     w->y = event->y;
                     if (!w->shell->builder_.window_event) return FALSE;
                     if (resized) w->shell->builder_.window_event(w->label, WindowEvent::Resized);
                     if (moved) w->shell->builder_.window_event(w->label, WindowEvent::Moved);
                     return FALSE;
                   }),
                   &window);
}

// Runs once GTK destroys the window, whether the user, close_window or request_exit began it. The
// mark is set before the callback, so code called from there no longer finds this window by its
// label.
void GtkShell::on_window_destroyed(Window& window) {
  window.destroyed = true;
  window.listeners.clear();
  if (builder_.window_event) builder_.window_event(window.label, WindowEvent::Destroyed);
  g_object_unref(window.content);
  window.content = nullptr;
  bool any_left = false;
  for (const auto& other : windows_) any_left = any_left || !other->destroyed;
  // Closing the main window ends the application, as does closing the last window.
  if (!quitting_ && (window.label == "main" || !any_left)) {
    quitting_ = true;
    gtk_main_quit();
  }
}

void GtkShell::handle_script_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->shell->on_script_message(*window, message, reply);
}

void GtkShell::on_script_message(Window& window, JSCValue* message,
                                 WebKitScriptMessageReply* reply) {
  // The reply is shared because a command may answer after this function has returned; the call
  // carries its own reference.
  auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message));
  const char* uri = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
  // Every message is checked against the page that sent it: only our own pages may call.
  if (uri == nullptr || !is_own_page(uri)) {
    answer->reject("IPC is available only to the application's own pages");
    return;
  }
  std::optional<std::string> name = jsc_object_string(message, "cmd");
  std::optional<std::string> payload = jsc_object_string(message, "payload");
  if (!name || !payload) {
    answer->reject("malformed IPC message");
    return;
  }
  // Names with the shell prefix never reach the application's commands. They first have to pass
  // the resolved permissions for this window, and a refusal goes back to the page as the rejection
  // text.
  if (name->starts_with(context::kShellCommandPrefix)) {
    auto admitted = context::admit_shell_command(context_.permissions.resolved, *name,
                                                 {window.label, window.label, true});
    if (!admitted) {
      answer->reject(admitted.error());
      return;
    }
    if (!handle_shell_command(*this, window.label, *name, *payload, answer)) {
      answer->reject(fmt::format("Command {} not found", *name));
    }
    return;
  }
  // The payload is moved but the name is copied, since the rejection below still needs it. A
  // missing command function and one that returns false both mean that the command is unknown.
  ShellCall call{*name, std::move(*payload), window.label, answer};
  if (!builder_.command || !builder_.command(std::move(call))) {
    answer->reject(fmt::format("Command {} not found", *name));
  }
}

// Gives 0 when the label has no live window. The counter is shared by all windows, so two of them
// never hold the same id. The records are read without a lock or a thread switch: call this on the
// main thread.
std::uint64_t GtkShell::add_listener(std::string_view label, std::string event) {
  Window* window = find(label);
  if (window == nullptr) return 0;
  std::uint64_t id = ++next_listener_;
  window->listeners[id] = std::move(event);
  return id;
}

void GtkShell::remove_listener(std::string_view label, std::uint64_t id) {
  if (Window* window = find(label)) window->listeners.erase(id);
}

ShellResult GtkShell::emit_event(std::string_view name, std::string_view payload_json) {
  // No target means each window that listens for the name; emit_to narrows that to one label.
  return queue_event({std::nullopt, std::string(name), std::string(payload_json)});
}

ShellResult GtkShell::emit_to(std::string target, std::string_view name,
                              std::string_view payload_json) {
  return queue_event({std::move(target), std::string(name), std::string(payload_json)});
}

// Events from any thread are queued and handed to the pages in batches, in the order they were
// emitted: at once when the last batch went out a while ago, else one interval after it, so a
// stream of thousands of small events a second costs the page a few script runs a frame rather
// than one each.
ShellResult GtkShell::queue_event(QueuedEvent event) {
  if (!valid_event_name(event.name)) {
    return std::unexpected(fmt::format("invalid event name `{}`", event.name));
  }
  // The payload goes into the script as it stands, so one malformed text would spoil the whole
  // batch; it is refused here, where the emitter can still be told.
  if (!nlohmann::json::accept(event.payload_json)) {
    return std::unexpected(fmt::format("the payload of event `{}` is not JSON", event.name));
  }
  std::lock_guard guard(events_lock_);
  queued_events_.push_back(std::move(event));
  // A flush already on its way will take this event along, so at most one is scheduled from here
  // at a time.
  if (flush_scheduled_) return {};
  flush_scheduled_ = true;
  // The weak pointer keeps a waiting flush from holding the shell alive; if the shell is gone by
  // then, nothing happens.
  auto flush = [self = weak_from_this()] {
    if (auto shell = self.lock()) shell->flush_events();
  };
  // With the last flush at 100 ms, an event at 103 ms waits 5 ms, and one at 120 ms gives minus 12
  // and goes at once. Fractions are rounded up below, so a batch never leaves before its interval
  // is over.
  const auto wait = last_flush_ + kEventBatchInterval - std::chrono::steady_clock::now();
  if (wait <= std::chrono::steady_clock::duration::zero()) {
    post_to_main(std::move(flush));
  } else {
    post_to_main_after(std::chrono::ceil<std::chrono::milliseconds>(wait), std::move(flush));
  }
  return {};
}

// A stream that waits for its events to reach the page (a terminal's output) gets them flushed
// now rather than at the next interval; `done` runs after that flush.
void GtkShell::after_events_delivered(std::function<void()> done) {
  {
    // The callback is stored before the flush is posted, so that flush or an earlier one is sure
    // to find it. A scheduled flush that then runs with empty queues does no harm.
    std::lock_guard guard(events_lock_);
    after_flush_.push_back(std::move(done));
  }
  post_to_main([self = weak_from_this()] {
    if (auto shell = self.lock()) shell->flush_events();
  });
}

void GtkShell::flush_events() {
  std::vector<QueuedEvent> batch;
  std::vector<std::function<void()>> delivered;
  {
    // The queues are swapped out under the lock and worked on without it, so other threads can
    // emit meanwhile and a callback below can emit again without deadlock. Clearing the flag in
    // the same step makes the next event schedule a new flush.
    std::lock_guard guard(events_lock_);
    batch.swap(queued_events_);
    delivered.swap(after_flush_);
    flush_scheduled_ = false;
    last_flush_ = std::chrono::steady_clock::now();
  }
  for (const auto& window : windows_) {
    if (window->destroyed || window->listeners.empty()) continue;
    // Who listens is decided now and not when the event was emitted; an event that no window
    // listens for is dropped. The views point into the listeners' own strings, so the set must not
    // outlive this pass.
    std::set<std::string_view> listened;
    for (const auto& [id, event] : window->listeners) listened.insert(event);
    std::string script;
    for (const QueuedEvent& event : batch) {
      if (event.target && *event.target != window->label) continue;
      if (!listened.contains(event.name)) continue;
      // Builds one array of name and payload pairs: event "a" with 1 and event "b" with {} become
      // [["a",1],["b",{}]].
      script += script.empty() ? "[" : ",";
      script += "[\"" + event.name + "\"," + event.payload_json + "]";
    }
    if (script.empty()) continue;
    script += "]";
    deliver_events(window->view, script);
  }
  // The callbacks run even when no window took an event, so a stream waiting on one is not left
  // hanging.
  for (auto& done : delivered) done();
}

ShellResult GtkShell::on_window(std::string_view label,
                                const std::function<ShellResult(Window&)>& change) {
  // The lookup happens on the main thread together with the change, so the window cannot be
  // destroyed between the two. The captures are by reference, which relies on run_on_main
  // returning only after the function has run.
  return run_on_main([&]() -> ShellResult {
    Window* window = find(label);
    if (window == nullptr) return std::unexpected(kWindowNotFound);
    return change(*window);
  });
}

bool GtkShell::has_window(std::string_view label) const {
  return run_on_main([&] { return find(label) != nullptr; });
}

ShellResult GtkShell::show_window(std::string_view label) {
  return on_window(label, [](Window& window) -> ShellResult {
    gtk_widget_show(window.window);
    // Showing alone would leave a minimized window minimized.
    gtk_window_deiconify(GTK_WINDOW(window.window));
    return {};
  });
}

ShellResult GtkShell::focus_window(std::string_view label) {
  return on_window(label, [](Window& window) -> ShellResult {
    gtk_window_present(GTK_WINDOW(window.window));
    // Raising the window does not choose a widget in it; the view takes the focus so that keys
    // reach the page.
    gtk_widget_grab_focus(GTK_WIDGET(window.view));
    return {};
  });
}

ShellResult GtkShell::close_window(std::string_view label) {
  return on_window(label, [this](Window& window) -> ShellResult {
    // gtk_widget_destroy sends no delete-event, so the close request is reported by hand here. The
    // Destroyed event then follows from the destroy signal.
    if (builder_.window_event) builder_.window_event(window.label, WindowEvent::CloseRequested);
    gtk_widget_destroy(window.window);
    return {};
  });
}

ShellResult GtkShell::minimize_window(std::string_view label) {
  return on_window(label, [](Window& window) -> ShellResult {
    gtk_window_iconify(GTK_WINDOW(window.window));
    return {};
  });
}

ShellResult GtkShell::set_window_decorations(std::string_view label, bool decorated) {
  return on_window(label, [decorated](Window& window) -> ShellResult {
    gtk_window_set_decorated(GTK_WINDOW(window.window), decorated);
    return {};
  });
}

ShellResult GtkShell::toggle_maximize(std::string_view label) {
  return on_window(label, [](Window& window) -> ShellResult {
    GtkWindow* gtk = GTK_WINDOW(window.window);
    // The state is asked of GTK each time, because the user or the window manager can change it
    // without passing through here.
    if (gtk_window_is_maximized(gtk)) {
      gtk_window_unmaximize(gtk);
    } else {
      gtk_window_maximize(gtk);
    }
    return {};
  });
}

ShellResult GtkShell::start_dragging(std::string_view label) {
  return on_window(label, [](Window& window) -> ShellResult {
    // The window manager carries on the drag from a real press and needs its button, root position
    // and time. A time of 0 means that none has been recorded for this window yet.
    if (window.last_press.time == 0) return std::unexpected("no pointer press to drag with");
    gtk_window_begin_move_drag(GTK_WINDOW(window.window),
                               static_cast<int>(window.last_press.button), window.last_press.root_x,
                               window.last_press.root_y, window.last_press.time);
    return {};
  });
}

std::expected<std::filesystem::path, std::string> GtkShell::app_data_dir() const {
  return default_app_data_dir();
}

std::expected<std::filesystem::path, std::string> GtkShell::resource_dir() const {
  return default_resource_dir();
}

std::expected<std::filesystem::path, std::string> GtkShell::documents_dir() const {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (folder == nullptr) return std::unexpected("the documents folder is not known");
  // GLib owns the returned string, so it is copied into the path and not freed.
  return std::filesystem::path(folder);
}

ShellResult GtkShell::open_with_default_app(std::string_view path_or_url) {
  // A hook replaces the desktop launcher entirely, for links in pages too, since the navigation
  // rules call this function.
  if (hooks_.open_with_default_app) return hooks_.open_with_default_app(path_or_url);
  return launch_default_application(path_or_url);
}

void GtkShell::request_exit(int status, bool restart) {
  // Both values are stored before any window goes, because destroying one may already quit the
  // loop, after which run returns this status.
  exit_status_ = status;
  restart_requested_ = restart;
  for (const auto& window : windows_) {
    // The destroy handler only marks the record and leaves the list as it is, so the loop can go
    // on over it.
    if (!window->destroyed) gtk_widget_destroy(window->window);
  }
  // Reached with the flag unset when there was no live window whose closing could have quit the
  // loop.
  if (!quitting_) {
    quitting_ = true;
    gtk_main_quit();
  }
}

std::expected<int, std::string> GtkShell::run() {
  create_web_context();
  for (const context::WindowConfig& config : context_.config.windows) create_window(config);
  for (const context::WindowConfig& config : context_.config.windows) {
    GtkWidget* widget = find(config.label)->window;
    if (config.visible) {
      gtk_widget_show(widget);
    } else {
      // A hidden window still gets its native window, without appearing on the screen, so that it
      // is ready before its page loads.
      gtk_widget_realize(widget);
    }
  }

  // Setup runs once the windows exist but before a page is loaded, so no page can send a command
  // before it has finished. An error from it ends the run without entering the loop.
  if (builder_.setup) {
    if (auto setup = builder_.setup(shared_from_this()); !setup) {
      return std::unexpected("setup failed: " + setup.error());
    }
  }

  for (const context::WindowConfig& config : context_.config.windows) {
    // The label is looked up again because setup may have closed the window.
    if (Window* window = find(config.label)) {
      std::string uri = std::string(context::kAppOrigin) + "/" + config.url;
      webkit_web_view_load_uri(window->view, uri.c_str());
    }
  }

  // SIGTERM, SIGINT and SIGHUP quit the loop once the children have been ended.
  std::weak_ptr<GtkShell> weak = weak_from_this();
  // The action holds the shell weakly and only posts the exit, since GTK calls belong on the main
  // thread.
  set_termination_action([weak](int) {
    post_to_main([weak] {
      if (auto shell = weak.lock()) shell->request_exit(0, false);
    });
  });
  // If setup or a closed window has already asked to quit, the loop must not start: that request
  // is past, and nothing would end the loop later.
  if (!quitting_) gtk_main();
  // The action is taken back before the shell goes away, so a later signal has no exit to post.
  set_termination_action({});
  return exit_status_;
}

std::expected<int, std::string> run_shell(ShellBuilder builder, context::GeneratedContext context,
                                          ShellHooks hooks) {
  mark_main_thread();
  end_children_with_program();
  // The launch is recorded early, because the tidying below reads the executable's path from it
  // and a later restart runs from it.
  update::remember_launch();
  // Once this version runs, the one an update replaced and a stopped download can go.
  if (builder.has_service(ShellService::Updater)) {
    update::tidy_installation({update::launch_record().executable});
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(
        "no graphical display is available: set DISPLAY or WAYLAND_DISPLAY to a running display "
        "server");
  }
  auto shell = std::make_shared<GtkShell>(std::move(builder), std::move(context), std::move(hooks));
  auto status = shell->run();
  // The restart waits until the loop has ended and the windows are closed. If it works, this
  // process is replaced and the last return is not reached; a failed run keeps its own error and
  // starts nothing.
  if (status && shell->restart_requested()) {
    if (auto restarted = restart_program(); !restarted) return std::unexpected(restarted.error());
  }
  return status;
}

}  // namespace vellumark::platform::gtk
