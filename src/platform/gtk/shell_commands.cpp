/*
 * Answers the page's "plugin:" calls on application facts, events, windows, printing, dialogs,
 * paths, process exit and updates. handle_shell_command looks the name up in the handlers table,
 * checks that its service was enabled at start-up, parses the arguments and runs the handler with
 * a Call that borrows them. Plain queries answer before they return, while the file choosers and
 * the two updater commands that start threads hand the reply on and answer later. Checking,
 * installing and releasing an update share one process-wide UpdateService, which keeps a found
 * update between those calls.
 */
#include "platform/gtk/shell_commands.h"

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/native_dialogs.h"
#include "platform/gtk/script_reply.h"
#include "platform/update/endpoint_url.h"
#include "platform/update/launch_record.h"
#include "platform/update/page_calls.h"
#include "platform/update/update_service.h"
#include "text/json_nesting.h"

namespace vellumark::platform::gtk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Borrows everything from the frame of handle_shell_command, so it is valid only until the handler
// returns. Work that outlives the handler must copy the reply's shared_ptr, as the update threads
// do, and must not hold the Call or its references.
struct Call {
  GtkShell& shell;
  const std::string& label;
  const Json& args;
  const std::shared_ptr<CallReply>& reply;

  void ok(const Json& value) const {
    // Values may hold paths or titles that are not valid UTF-8, and dump would throw on those
    // without the replace handler.
    reply->resolve(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void null() const { reply->resolve("null"); }
  void fail(std::string message) const { reply->reject(std::move(message)); }
  // A success carries no value, so the page receives null for it; a failure rejects the call with
  // the shell's message.
  void result(const ShellResult& outcome) const {
    if (outcome) {
      null();
    } else {
      fail(outcome.error());
    }
  }
  // A member of the wrong type is treated like an absent one. With the default fallback a handler
  // therefore sees an empty string for absent, mistyped and empty members alike.
  std::string text(const char* key, const std::string& fallback = {}) const {
    auto member = args.find(key);
    return member != args.end() && member->is_string() ? member->get<std::string>() : fallback;
  }
  GtkWindow* window() const { return shell.gtk_window(label); }
};

using Handler = std::function<void(const Call&)>;

// The native chooser, or what the test build answers in its place.
void file_dialog(const Call& call, FileDialogKind kind) {
  // An empty std::function tests false, so the native chooser runs unless a hook is set. Either
  // way the reply is passed on and may be answered after this returns.
  if (const auto& replacement = call.shell.hooks().choose_file) {
    return replacement(kind == FileDialogKind::Save ? "save" : "open", call.args, call.reply);
  }
  show_file_dialog(call.window(), kind, call.args, call.reply);
}

// Shared path for reads of window state: the query runs only with an existing window, so the
// lambdas in the table need no null check of their own.
void window_query(const Call& call, const std::function<Json(GtkWindow*)>& query) {
  GtkWindow* window = call.window();
  if (window == nullptr) return call.fail("window not found");
  call.ok(query(window));
}

// GTK reports sizes in logical pixels, and the page is given device pixels: 800 by 600 at scale
// factor 2 is answered as 1600 by 1200. The inner_size and outer_size commands both use this
// function.
Json size_of(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return {{"width", width * scale}, {"height", height * scale}};
}

// Scaled the same way as size_of, so positions and sizes are in the same unit: (100, 50) at scale
// factor 2 gives (200, 100).
Json position_of(GtkWindow* window) {
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return {{"x", x * scale}, {"y", y * scale}};
}

// Reads the GTK setting that the set_theme command writes. It belongs to the default GtkSettings
// object and not to a window, so the answer is the same for every window on that screen.
std::string theme_name() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark ? "dark" : "light";
}

// Maps the page's directory name to a folder. nullopt means either an unknown name or a user
// directory that is not configured, and the caller reports both with the same message. Strings are
// copied because GLib keeps ownership of what these functions return.
std::optional<std::string> base_directory(std::string_view name) {
  auto special = [](GUserDirectory which) -> std::optional<std::string> {
    const char* folder = g_get_user_special_dir(which);
    if (folder == nullptr) return std::nullopt;
    return std::string(folder);
  };
  if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
  if (name == "home") return std::string(g_get_home_dir());
  if (name == "config") return std::string(g_get_user_config_dir());
  if (name == "data") return std::string(g_get_user_data_dir());
  if (name == "cache") return std::string(g_get_user_cache_dir());
  if (name == "temp") return std::string(g_get_tmp_dir());
  return std::nullopt;
}

// Keeps the order of the strings and drops other items: ["a", 3, "b"] gives a and b. A missing or
// non-array "paths" gives an empty list, not an error.
std::vector<std::string> path_list(const Json& args) {
  std::vector<std::string> paths;
  auto member = args.find("paths");
  if (member == args.end() || !member->is_array()) return paths;
  for (const Json& item : *member) {
    if (item.is_string()) paths.push_back(item.get<std::string>());
  }
  return paths;
}

// The update service of this process, made from the configuration at its first use.
update::UpdateService& update_service(const GtkShell& shell) {
  // A function-local static is initialised once, even when threads race for it, so the
  // configuration of the first shell passed in stays in force. Being static, the service can be
  // held by reference in threads that outlive the call.
  static update::UpdateService service = [&shell] {
    const context::AppConfig& config = shell.generated_context().config;
    update::UpdateSettings settings;
    settings.endpoint = config.update_endpoint;
    settings.public_key = config.update_public_key;
    settings.ca_file = config.update_ca_file;
    settings.current_version = config.version;
    settings.program.executable = update::launch_record().executable;
    return update::UpdateService(std::move(settings));
  }();
  return service;
}

// The check goes to the network: it runs on a thread of its own and answers from there.
void check_for_update(const Call& call) {
  // Bad headers are refused here, before a thread is started.
  auto headers = update::check_call_headers(call.args);
  if (!headers) return call.fail(headers.error());
  update::UpdateService& service = update_service(call.shell);
  // The thread owns its headers and a share of the reply, since the Call is gone once this
  // function returns.
  std::thread([&service, headers = std::move(*headers), reply = call.reply] {
    auto found = service.check(headers);
    if (!found) return reply->reject(found.error());
    // The outer value tells whether the check worked, the inner one whether it found anything; no
    // update is a success that answers null.
    if (!*found) return reply->resolve("null");
    // keep stores the update in the service, and what it returns goes into the answer. The page
    // later sends an id, which download_and_install passes to kept to get the update back.
    Json answer = update::found_update_answer(**found, service.keep(**found));
    reply->resolve(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
  }).detach();
}

void download_and_install(const Call& call) {
  auto id = update::call_rid(call.args);
  update::UpdateService& service = update_service(call.shell);
  // A call without a usable id and an id the service does not hold both end as an empty optional,
  // and so in the same rejection.
  std::optional<update::FoundUpdate> update = id ? service.kept(*id) : std::nullopt;
  if (!update) {
    return call.fail("The update to install is no longer known: check for updates again.");
  }
  // The thread takes its own FoundUpdate, so it does not depend on the local variable above.
  std::thread([&service, update = std::move(*update), reply = call.reply] {
    auto installed = service.install(update);
    if (!installed) return reply->reject(installed.error());
    reply->resolve("null");
  }).detach();
}

// Built at the first call and constant afterwards. Names are matched whole, so a command exists
// exactly when its full "plugin:group|command" string is a key here. A new key in the dialog,
// process or updater group is also subject to service_offered.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table = {
      {"plugin:app|version",
       [](const Call& c) { c.ok(c.shell.generated_context().config.version); }},
      {"plugin:app|name",
       [](const Call& c) { c.ok(c.shell.generated_context().config.product_name); }},
      {"plugin:app|identifier",
       [](const Call& c) { c.ok(c.shell.generated_context().config.identifier); }},
      {"plugin:app|shell_version",
       [](const Call& c) {
         c.ok(fmt::format("GTK {}.{}.{}, WebKitGTK {}.{}.{}", gtk_get_major_version(),
                          gtk_get_minor_version(), gtk_get_micro_version(),
                          webkit_get_major_version(), webkit_get_minor_version(),
                          webkit_get_micro_version()));
       }},
      {"plugin:app|bundle_type", [](const Call& c) { c.null(); }},
      {"plugin:app|supports_multiple_windows", [](const Call& c) { c.ok(true); }},
      {"plugin:app|register_listener", [](const Call& c) { c.null(); }},
      {"plugin:app|remove_listener", [](const Call& c) { c.null(); }},

      {"plugin:event|listen",
       [](const Call& c) {
         std::string event = c.text("event");
         // Refused before add_listener, so no listener is registered under an empty name.
         if (event.empty()) return c.fail("listen needs an event name");
         // The page is answered with the value of add_listener; unlisten expects such a number as
         // "eventId".
         c.ok(c.shell.add_listener(c.label, event));
       }},
      {"plugin:event|unlisten",
       [](const Call& c) {
         auto id = c.args.find("eventId");
         // A parsed 7 counts as unsigned, but -1 and 7.5 do not. Those, like a missing id, remove
         // nothing and still answer null.
         if (id != c.args.end() && id->is_number_unsigned()) {
           c.shell.remove_listener(c.label, id->get<std::uint64_t>());
         }
         c.null();
       }},
      {"plugin:event|emit",
       [](const Call& c) {
         auto payload = c.args.find("payload");
         // An event sent without a payload carries JSON null, so the shell is given valid JSON
         // text in either case.
         std::string json = payload == c.args.end() ? "null" : payload->dump();
         c.result(c.shell.emit_event(c.text("event"), json));
       }},
      {"plugin:event|emit_to",
       [](const Call& c) {
         auto payload = c.args.find("payload");
         std::string json = payload == c.args.end() ? "null" : payload->dump();
         c.result(c.shell.emit_to(c.text("target"), c.text("event"), json));
       }},

      {"plugin:window|start_dragging",
       [](const Call& c) { c.result(c.shell.start_dragging(c.label)); }},
      {"plugin:window|toggle_maximize",
       [](const Call& c) { c.result(c.shell.toggle_maximize(c.label)); }},
      {"plugin:window|internal_toggle_maximize",
       [](const Call& c) { c.result(c.shell.toggle_maximize(c.label)); }},
      {"plugin:window|minimize", [](const Call& c) { c.result(c.shell.minimize_window(c.label)); }},
      {"plugin:window|close",
       [](const Call& c) {
         // Answer first: the page goes away with its window.
         c.null();
         (void)c.shell.close_window(c.label);
       }},
      {"plugin:window|set_theme",
       [](const Call& c) {
         std::string theme = c.text("theme");
         // Any theme other than "dark", including a missing one, turns the dark preference off.
         // The setting is shared, so the change is not limited to the calling window.
         g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                      theme == "dark" ? TRUE : FALSE, nullptr);
         c.null();
       }},
      {"plugin:window|theme", [](const Call& c) { c.ok(theme_name()); }},
      {"plugin:window|title",
       [](const Call& c) {
         // GTK returns null for a window without a title, which cannot be made into a JSON string;
         // the page gets an empty one instead.
         window_query(c, [](GtkWindow* w) { return Json(gtk_window_get_title(w) ?: ""); });
       }},
      {"plugin:window|is_maximized",
       [](const Call& c) {
         window_query(c, [](GtkWindow* w) { return Json(bool(gtk_window_is_maximized(w))); });
       }},
      {"plugin:window|is_focused",
       [](const Call& c) {
         // Asks for the toplevel focus and not for the focused widget, so the window counts as
         // focused whichever of its widgets has the keyboard.
         window_query(c, [](GtkWindow* w) { return Json(bool(gtk_window_has_toplevel_focus(w))); });
       }},
      {"plugin:window|is_visible",
       [](const Call& c) {
         window_query(
             c, [](GtkWindow* w) { return Json(bool(gtk_widget_get_visible(GTK_WIDGET(w)))); });
       }},
      {"plugin:window|is_decorated",
       [](const Call& c) {
         window_query(c, [](GtkWindow* w) { return Json(bool(gtk_window_get_decorated(w))); });
       }},
      {"plugin:window|is_resizable",
       [](const Call& c) {
         window_query(c, [](GtkWindow* w) { return Json(bool(gtk_window_get_resizable(w))); });
       }},
      {"plugin:window|is_always_on_top", [](const Call& c) { c.ok(c.label == "splashscreen"); }},
      {"plugin:window|scale_factor",
       [](const Call& c) {
         window_query(
             c, [](GtkWindow* w) { return Json(gtk_widget_get_scale_factor(GTK_WIDGET(w))); });
       }},
      {"plugin:window|inner_size", [](const Call& c) { window_query(c, size_of); }},
      {"plugin:window|outer_size", [](const Call& c) { window_query(c, size_of); }},
      {"plugin:window|inner_position", [](const Call& c) { window_query(c, position_of); }},
      {"plugin:window|outer_position", [](const Call& c) { window_query(c, position_of); }},
      {"plugin:window|get_all_windows", [](const Call& c) { c.ok(c.shell.window_labels()); }},

      {"plugin:webview|print",
       [](const Call& c) {
         WebKitWebView* view = c.shell.web_view(c.label);
         if (view == nullptr) return c.fail("window not found");
         WebKitPrintOperation* print = webkit_print_operation_new(view);
         // Blocks until the dialog is closed. Its result is not used, so the page gets null
         // whether the user printed or cancelled.
         webkit_print_operation_run_dialog(print, c.window());
         g_object_unref(print);
         c.null();
       }},
      {"plugin:webview|get_all_webviews", [](const Call& c) { c.ok(c.shell.window_labels()); }},

      {"plugin:dialog|open", [](const Call& c) { file_dialog(c, FileDialogKind::Open); }},
      {"plugin:dialog|save", [](const Call& c) { file_dialog(c, FileDialogKind::Save); }},

      {"plugin:path|resolve_directory",
       [](const Call& c) {
         auto folder = base_directory(c.text("directory"));
         if (!folder) return c.fail("unknown base directory");
         c.ok(*folder);
       }},
      {"plugin:path|join",
       [](const Call& c) {
         fs::path joined;
         // An absolute part replaces what was joined before it: "/a" and "b" give "/a/b", but "/a"
         // and "/c" give "/c".
         for (const std::string& part : path_list(c.args)) joined /= part;
         c.ok(joined.string());
       }},
      {"plugin:path|normalize",
       [](const Call& c) { c.ok(fs::path(c.text("path")).lexically_normal().string()); }},
      {"plugin:path|resolve",
       [](const Call& c) {
         // Starting from the working directory makes the result absolute even for relative parts;
         // an absolute part discards that start. With no parts the answer is the working directory
         // itself.
         fs::path joined = fs::current_path();
         for (const std::string& part : path_list(c.args)) joined /= part;
         c.ok(joined.lexically_normal().string());
       }},
      {"plugin:path|dirname",
       [](const Call& c) { c.ok(fs::path(c.text("path")).parent_path().string()); }},
      {"plugin:path|basename",
       [](const Call& c) { c.ok(fs::path(c.text("path")).filename().string()); }},
      {"plugin:path|extname",
       [](const Call& c) {
         std::string extension = fs::path(c.text("path")).extension().string();
         // The page expects no dot: "archive.tar.gz" has the extension ".gz" and answers "gz". An
         // empty extension, as for ".profile", is returned as it is because substr(1) on it would
         // throw.
         c.ok(extension.empty() ? extension : extension.substr(1));
       }},
      {"plugin:path|is_absolute",
       [](const Call& c) { c.ok(fs::path(c.text("path")).is_absolute()); }},

      {"plugin:process|exit",
       [](const Call& c) {
         auto code = c.args.find("code");
         // A missing code or one that is not an integer, such as "1" or 1.5, exits with status 0.
         int status = code != c.args.end() && code->is_number_integer() ? code->get<int>() : 0;
         // The answer goes out before the exit is requested, while the page is still there to
         // receive it. The restart command keeps the same order.
         c.null();
         c.shell.request_exit(status, false);
       }},
      {"plugin:process|restart",
       [](const Call& c) {
         c.null();
         c.shell.request_exit(0, true);
       }},

      {"plugin:updater|check", check_for_update},
      {"plugin:updater|download_and_install", download_and_install},
      // The page installs in one step; the separate steps have nothing to work on.
      {"plugin:updater|download",
       [](const Call& c) { c.fail("This program downloads and installs an update in one step."); }},
      {"plugin:updater|install",
       [](const Call& c) { c.fail("This program downloads and installs an update in one step."); }},
      {"plugin:updater|server",
       [](const Call& c) {
         c.ok({{"origin", update::origin_of(c.shell.generated_context().config.update_endpoint)}});
       }},
      {"plugin:resources|close",
       [](const Call& c) {
         // Drops an update that an earlier check kept. A call without a usable id releases nothing
         // and still succeeds. This group is not tied to the Updater service, so the command is
         // offered without it.
         if (auto id = update::call_rid(c.args)) update_service(c.shell).release(*id);
         c.null();
       }},
  };
  return table;
}

// Only the dialog, process and updater groups depend on what start-up enabled; names in other
// groups pass. The prefixes include the bar, so a longer group name that begins the same way does
// not match.
bool service_offered(const GtkShell& shell, std::string_view name) {
  if (name.starts_with("plugin:dialog|")) return shell.builder().has_service(ShellService::Dialogs);
  if (name.starts_with("plugin:process|")) {
    return shell.builder().has_service(ShellService::ProcessControl);
  }
  if (name.starts_with("plugin:updater|"))
    return shell.builder().has_service(ShellService::Updater);
  return true;
}

}  // namespace

bool handle_shell_command(GtkShell& shell, const std::string& label, const std::string& name,
                          const std::string& payload_json,
                          const std::shared_ptr<CallReply>& reply) {
  auto handler = handlers().find(name);
  // An unknown command and one whose service is off look the same to the caller. The reply is
  // untouched in both cases and the payload has not been parsed, so answering is left to the
  // caller.
  if (handler == handlers().end() || !service_offered(shell, name)) return false;
  Json args = text::parse_outside_json<Json>(payload_json);
  // Handlers call find on the arguments and compare with end without checking the type. A payload
  // such as null or an array therefore becomes an empty object, and each member reads as absent.
  if (!args.is_object()) args = Json::object();
  // args lives in this frame, which is why a handler may not keep a reference to it. True means
  // the handler ran, not that the command succeeded or has already answered.
  handler->second(Call{shell, label, args, reply});
  return true;
}

}  // namespace vellumark::platform::gtk
