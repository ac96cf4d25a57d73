#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

namespace vellumark::platform::gtk {

// The last primary press on a web view: what a move drag started by the page needs.
struct PointerPress {
  guint button = 0;
  int root_x = 0;
  int root_y = 0;
  guint32 time = 0;
};

// The window edge within this many pixels of a point, if any.
inline constexpr int kResizeBorder = 6;
std::optional<GdkWindowEdge> edge_at(int x, int y, int width, int height);

// The cursor that tells the user a press at this edge resizes the window.
const char* resize_cursor_name(GdkWindowEdge edge);

// Records presses for move drags and, on a window without a native frame, starts a native
// resize drag when the press lands near an edge; near an edge the pointer shows the resize
// cursor of that edge.
void attach_window_edges(GtkWindow* window, WebKitWebView* view, bool resizable,
                         PointerPress* press);

}  // namespace vellumark::platform::gtk
