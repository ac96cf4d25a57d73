#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace vellumark::platform::gtk {

// The script message handler the bridge posts through.
inline constexpr const char* kIpcHandlerName = "vellumark";

// Adds the bridge (window.__VELLUMARK_IPC__) to every top frame of the application's own
// origin; no other page or frame receives it.
void add_ipc_bridge_script(WebKitUserContentManager* manager);

// Whether a page address belongs to the application's own origin.
bool is_own_page(std::string_view uri);

// Hands a batch of events to the page's listeners. `events_json` is a JSON array of
// [name, payload] pairs (valid UTF-8, as every accepted payload is). It reaches the page as one
// string argument of a fixed function, which the page parses as JSON: evaluating the batch as
// script source cost the page several times as much.
void deliver_events(WebKitWebView* view, const std::string& events_json);

}  // namespace vellumark::platform::gtk
