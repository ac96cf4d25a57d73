/*
 * Carries traffic between the page and the shell in both directions: a script placed in the page,
 * a test for the application's own addresses, and a call that pushes events in. In the script,
 * invoke turns a reply such as "1[2]" into a promise resolved with [2], while a leading "0"
 * rejects it. listen stores the handler before asking the shell for an id, so an event that
 * arrives ahead of the reply still finds it; a failed request removes it again. deliver copies the
 * handlers of an event before calling them, so a handler may unsubscribe during the loop, and one
 * that throws does not stop the rest.
 */
#include "platform/gtk/ipc_bridge.h"

#include <glib.h>

#include "context/app_config.h"

namespace vellumark::platform::gtk {
namespace {

// Calls post {cmd, payload} with the argument object as JSON text; the shell answers with a
// text whose first character says resolved ("1") or rejected ("0"), followed by JSON: the
// result, or the rejection: its message string, or an object with the message and its kind.
constexpr const char* kBridgeScript = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.vellumark;
  if (!channel || window.__VELLUMARK_IPC__) return;
  const listeners = new Map();
  const parse = JSON.parse;
  let nextLocal = 0;

  function invoke(cmd, args) {
    let payload;
    try {
      payload = JSON.stringify(args === undefined || args === null ? {} : args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel.postMessage({ cmd: String(cmd), payload }).then((answer) => {
      const value = JSON.parse(answer.slice(1));
      if (answer.charCodeAt(0) === 49) return value;
      throw value;
    }, (error) => {
      throw error && error.message ? error.message : String(error);
    });
  }

  // Listeners by event name, each event's in the order they were added, so a busy stream of one
  // event never walks the listeners of every other.
  function listen(event, handler) {
    const name = String(event);
    const local = ++nextLocal;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(local, { handler, id: null });
    const forget = () => {
      const named = listeners.get(name);
      if (!named || !named.delete(local)) return false;
      if (named.size === 0) listeners.delete(name);
      return true;
    };
    return invoke("plugin:event|listen", { event: name }).then((id) => {
      const entry = listeners.get(name)?.get(local);
      if (entry) entry.id = id;
      return () => {
        if (!forget()) return;
        invoke("plugin:event|unlisten", { event: name, eventId: id }).catch(() => {});
      };
    }, (error) => {
      forget();
      throw error;
    });
  }

  // A batch comes as JSON text: parsing it is far cheaper for the page than running it as source.
  function deliver(text) {
    for (const [event, payload] of parse(String(text))) {
      const named = listeners.get(event);
      if (!named) continue;
      for (const entry of [...named.values()]) {
        try {
          entry.handler({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  Object.defineProperty(window, "__VELLUMARK_IPC__", {
    value: Object.freeze({ invoke, listen, deliver }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();)JS";

// The fixed function that hands a batch to the bridge; `batch` is the JSON text.
constexpr const char* kEventDeliveryBody =
    "window.__VELLUMARK_IPC__&&window.__VELLUMARK_IPC__.deliver(batch);";

}  // namespace

void add_ipc_bridge_script(WebKitUserContentManager* manager) {
  std::string origin_pattern = std::string(context::kAppOrigin) + "/*";
  // The list ends with a null pointer, and its first entry points into origin_pattern, which must
  // outlive the call below.
  const char* allow_list[] = {origin_pattern.c_str(), nullptr};
  // Injection at document start puts the bridge in place before the page's own scripts run and
  // look for it.
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference, so this drops only the one from creation.
  webkit_user_script_unref(script);
}

bool is_own_page(std::string_view uri) {
  // GLib needs a terminated string, which a string_view does not promise.
  std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  bool own = scheme != nullptr && host != nullptr && g_strcmp0(scheme, "vellumark") == 0 &&
             g_strcmp0(host, "localhost") == 0 && g_uri_get_port(parsed) == -1 &&
             g_uri_get_userinfo(parsed) == nullptr;
  // scheme and host point into parsed, so it is released only after the comparisons.
  g_uri_unref(parsed);
  return own;
}

void deliver_events(WebKitWebView* view, const std::string& events_json) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The key becomes the parameter name that the fixed function body reads, so both must stay
  // "batch".
  g_variant_dict_insert_value(&arguments, "batch", g_variant_new_string(events_json.c_str()));
  // Returns before the page has run anything, and with no callback a failure in the page is not
  // reported here. The null world name selects the page's main script world, where the bridge was
  // defined.
  webkit_web_view_call_async_javascript_function(view, kEventDeliveryBody, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

}  // namespace vellumark::platform::gtk
