/*
 * Lets the user resize an undecorated window by the borders of its web view, using pointer events
 * alone. attach_window_edges creates one EdgeState that both handlers share: on_motion shows the
 * resize cursor, while on_press records the press and starts the resize drag. Both consult
 * edges_active before asking edge_at which edge lies under the pointer.
 */
#include "platform/gtk/window_edges.h"

namespace vellumark::platform::gtk {
namespace {

struct EdgeState {
  GtkWindow* window;
  // Fixed when the handlers are attached, unlike decoration and maximized state, which
  // edges_active reads from GTK at each event.
  bool resizable;
  // Not owned: the caller's record must stay valid as long as the handlers can run.
  PointerPress* press;
  // The edge whose cursor the pointer shows, so that leaving it hands the cursor back once.
  std::optional<GdkWindowEdge> shown;
};

bool edges_active(const EdgeState& state) {
  return state.resizable && !gtk_window_get_decorated(state.window) &&
         !gtk_window_is_maximized(state.window);
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* state = static_cast<EdgeState*>(data);
  std::optional<GdkWindowEdge> edge;
  // While the primary button is held no edge is reported, so a text selection dragged across the
  // border does not switch to a resize cursor.
  if (edges_active(*state) && (event->state & GDK_BUTTON1_MASK) == 0) {
    edge = edge_at(static_cast<int>(event->x), static_cast<int>(event->y),
                   gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  }
  if (edge == state->shown) return FALSE;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window != nullptr) {
    GdkCursor* cursor =
        edge ? gdk_cursor_new_from_name(gdk_window_get_display(window), resize_cursor_name(*edge))
             : nullptr;
    // Without an edge the page's own cursor comes back with its next change.
    gdk_window_set_cursor(window, cursor);
    // The GDK window holds its own reference to the cursor.
    if (cursor != nullptr) g_object_unref(cursor);
  }
  state->shown = edge;
  return FALSE;  // the page still sees every move
}

gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* state = static_cast<EdgeState*>(data);
  // A double click also sends a GDK_2BUTTON_PRESS event, which must not start another drag.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  *state->press = PointerPress{event->button, static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time};
  // The press is already stored by now, so it is recorded for the whole view and not just for the
  // edges.
  if (!edges_active(*state)) return FALSE;
  auto edge =
      edge_at(static_cast<int>(event->x), static_cast<int>(event->y),
              gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  if (!edge) return FALSE;
  gtk_window_begin_resize_drag(state->window, *edge, static_cast<int>(event->button),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                               event->time);
  // TRUE ends the signal here, so the page does not see a press that began a resize.
  return TRUE;
}

}  // namespace

// Coordinates run from 0 to width - 1, so < on one side and >= on the other give strips of equal
// thickness. In a view narrower than two borders, left wins over right.
std::optional<GdkWindowEdge> edge_at(int x, int y, int width, int height) {
  bool left = x < kResizeBorder;
  bool right = x >= width - kResizeBorder;
  bool top = y < kResizeBorder;
  bool bottom = y >= height - kResizeBorder;
  // Corners are tested before sides, because a point in a corner also satisfies both single-side
  // tests.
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

const char* resize_cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
  }
  return "default";
}

void attach_window_edges(GtkWindow* window, WebKitWebView* view, bool resizable,
                         PointerPress* press) {
  auto* state = new EdgeState{window, resizable, press, std::nullopt};
  g_signal_connect_data(
      view, "button-press-event", G_CALLBACK(on_press), state,
      [](gpointer data, GClosure*) { delete static_cast<EdgeState*>(data); }, GConnectFlags(0));
  // The press handler owns the state; both handlers live as long as the view.
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), state);
  // Without this mask GDK need not report moves made with no button held, which are the ones that
  // show an edge.
  gtk_widget_add_events(GTK_WIDGET(view), GDK_POINTER_MOTION_MASK);
}

}  // namespace vellumark::platform::gtk
