// The bridge script as the shell installs it, in a web view of this test process: a page of
// another origin never receives it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "context/generated_context.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/ipc_bridge.h"
#include "window_session.h"
#include "x_display.h"

namespace vellumark::platform::gtk {
namespace {

// Runs the default main context on this thread until a callback sets `done`, taken by reference so
// that each pass sees the change. The iterations do not block, so the deadline is checked even
// when no event arrives. Returns false when the limit passes first.
bool spin_until(const bool& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
  }
  return done;
}

struct Loaded {
  bool done = false;
};

// `text` stays empty when the script yields no value, while `done` is set either way.
struct Evaluated {
  bool done = false;
  std::string text;
};

class BridgeView {
 public:
  BridgeView() : generated_(context::build_generated_context()) {
    web_context_ = webkit_web_context_new_ephemeral();
    register_asset_scheme(web_context_, generated_, [](std::string_view) {});
    content_ = webkit_user_content_manager_new();
    // Added before the view exists, so that its first load already runs with the script in place.
    add_ipc_bridge_script(content_);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_, kIpcHandlerName, nullptr);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                         "user-content-manager", content_, nullptr));
    // A new widget has a floating reference; sinking it makes this object an owner, which the
    // unref in the destructor balances.
    g_object_ref_sink(view_);
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       // WebKit also reports a finished load after a failed one, so `done` means
                       // that loading ended, not that it succeeded.
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<Loaded*>(data)->done = true;
                     }),
                     &loaded_);
  }
  ~BridgeView() {
    g_object_unref(view_);
    g_object_unref(content_);
    g_object_unref(web_context_);
  }

  bool load_uri(const char* uri) {
    // Cleared before each load: left true by the previous one, it would end the wait at once.
    loaded_.done = false;
    webkit_web_view_load_uri(view_, uri);
    return spin_until(loaded_.done, std::chrono::seconds(15));
  }
  bool load_html(const char* html, const char* base) {
    loaded_.done = false;
    webkit_web_view_load_html(view_, html, base);
    return spin_until(loaded_.done, std::chrono::seconds(15));
  }
  std::optional<std::string> evaluate(const char* script) {
    Evaluated result;
    // Length -1 means a null-terminated script, and the null world is the page's own, where its
    // globals are visible.
    webkit_web_view_evaluate_javascript(
        view_, script, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* async, gpointer data) {
          auto* out = static_cast<Evaluated*>(data);
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
          if (value) {
            char* text = jsc_value_to_string(value);
            out->text = text;
            g_free(text);
            g_object_unref(value);
          }
          // Outside the check, so a script that throws ends the wait with empty text; only a
          // timeout gives nullopt.
          out->done = true;
        },
        &result);
    if (!spin_until(result.done, std::chrono::seconds(15))) return std::nullopt;
    return result.text;
  }

 private:
  context::GeneratedContext generated_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Loaded loaded_;
};

TEST(Bridge, OnlyTheApplicationsOwnPagesReceiveIt) {
  e2e::XvfbServer xvfb(e2e::WindowSession::artifacts() / "bridge-xvfb.log");
  // GTK reads these variables when it starts, so they are set before gtk_init_check.
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  BridgeView view;

  ASSERT_TRUE(view.load_uri("vellumark://localhost/pdf-export.html"));
  EXPECT_EQ(view.evaluate("typeof window.__VELLUMARK_IPC__"), "object");

  ASSERT_TRUE(view.load_html("<html><body>foreign</body></html>", "https://foreign.example/"));
  // Shows that the page really has the foreign origin, so the "undefined" below is not read from
  // the page loaded before.
  EXPECT_EQ(view.evaluate("location.origin"), "https://foreign.example");
  EXPECT_EQ(view.evaluate("typeof window.__VELLUMARK_IPC__"), "undefined");

  ASSERT_TRUE(view.load_html("<html><body>data</body></html>", "about:blank"));
  EXPECT_EQ(view.evaluate("typeof window.__VELLUMARK_IPC__"), "undefined");
}

}  // namespace
}  // namespace vellumark::platform::gtk
