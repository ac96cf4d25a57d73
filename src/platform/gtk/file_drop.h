#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace vellumark::platform::gtk {

// The event the page hears when files from the desktop are dropped on a window: the files'
// paths and the drop position in device pixels, from the window's top left corner.
inline constexpr const char* kFileDropEvent = "vellumark://file-drop";

// The local files among the addresses of a "text/uri-list" drop: file: addresses without a
// host (or with "localhost"), decoded to paths; anything else is left out.
std::vector<std::string> local_paths_of(const std::vector<std::string>& uris);

// The page's payload of a drop: {"paths": [...], "position": {"x", "y"}}.
std::string file_drop_payload(const std::vector<std::string>& paths, double x, double y);

// Takes drops of files dragged in from other programs on the view as the window's own: the view
// never sees them (so it cannot navigate to a dropped file), and each drop that holds local files
// is handed to `dropped` as its payload. Drags that start inside the page stay the page's.
void attach_file_drop(WebKitWebView* view, std::function<void(const std::string& payload)> dropped);

}  // namespace vellumark::platform::gtk
