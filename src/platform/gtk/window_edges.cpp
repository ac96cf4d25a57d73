#include "platform/gtk/window_edges.h"

namespace vellumark::platform::gtk {
namespace {

struct EdgeState {
  GtkWindow* window;
  bool resizable;
  PointerPress* press;
};

gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* state = static_cast<EdgeState*>(data);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  *state->press = PointerPress{event->button, static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time};
  if (!state->resizable || gtk_window_get_decorated(state->window) ||
      gtk_window_is_maximized(state->window)) {
    return FALSE;
  }
  auto edge =
      edge_at(static_cast<int>(event->x), static_cast<int>(event->y),
              gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  if (!edge) return FALSE;
  gtk_window_begin_resize_drag(state->window, *edge, static_cast<int>(event->button),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                               event->time);
  return TRUE;
}

}  // namespace

std::optional<GdkWindowEdge> edge_at(int x, int y, int width, int height) {
  bool left = x < kResizeBorder;
  bool right = x >= width - kResizeBorder;
  bool top = y < kResizeBorder;
  bool bottom = y >= height - kResizeBorder;
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

void attach_window_edges(GtkWindow* window, WebKitWebView* view, bool resizable,
                         PointerPress* press) {
  g_signal_connect_data(
      view, "button-press-event", G_CALLBACK(on_press), new EdgeState{window, resizable, press},
      [](gpointer data, GClosure*) { delete static_cast<EdgeState*>(data); }, GConnectFlags(0));
}

}  // namespace vellumark::platform::gtk
