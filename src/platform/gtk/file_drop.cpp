/*
 * Catches drags at the view's GTK signals before WebKit's own handling sees them. Motion accepts
 * the drag, the drop asks for the address list, and the list arrives later in
 * on_drag_data_received, which turns it into local paths and hands on the JSON payload. Each
 * handler first repeats the same outside-drag test, so the page's own drags pass through
 * untouched.
 */
#include "platform/gtk/file_drop.h"

#include <nlohmann/json.hpp>

namespace vellumark::platform::gtk {
namespace {

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program (a file manager, the desktop) that offers a list of addresses.
// A drag that started in our own page has a source widget and is left to the page.
bool is_drag_from_outside(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_target()) return true;
  }
  return false;
}

struct DropTarget {
  std::function<void(const std::string& payload)> dropped;
};

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, int, int, guint time, gpointer) {
  if (!is_drag_from_outside(context)) return FALSE;
  // The source must be told that a copy is accepted, or releasing the button here would not count
  // as a drop.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;  // handled: the view's own drop handling never hears of it
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer) {
  if (!is_drag_from_outside(context)) return FALSE;
  // This only requests the data; the drop stays open until gtk_drag_finish is called once it has
  // arrived.
  gtk_drag_get_data(widget, context, uri_list_target(), time);
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  // The view was never told of the motion, so it is not told of the leaving either.
  if (is_drag_from_outside(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, int x, int y,
                           GtkSelectionData* data, guint, guint time, gpointer user) {
  if (!is_drag_from_outside(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = list; *uri; ++uri) uris.emplace_back(*uri);
    g_strfreev(list);
  }
  std::vector<std::string> paths = local_paths_of(uris);
  // The drag is finished before the callback runs, so the other program is not kept waiting for
  // it. It counts as failed when no local file was in it, and the FALSE tells the source not to
  // delete its files.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (paths.empty()) return;
  // The page measures in CSS pixels; it divides by its device pixel ratio.
  const int scale = gtk_widget_get_scale_factor(widget);
  // GTK gives logical pixels: at scale 2 a drop at x 150 is reported as 300.
  static_cast<DropTarget*>(user)->dropped(file_drop_payload(paths, x * scale, y * scale));
}

}  // namespace

std::vector<std::string> local_paths_of(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const std::string& uri : uris) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    const bool local = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0;
    if (path != nullptr && local && g_path_is_absolute(path)) paths.emplace_back(path);
    g_free(path);
    g_free(host);
  }
  return paths;
}

std::string file_drop_payload(const std::vector<std::string>& paths, double x, double y) {
  // A file name need not be valid UTF-8; bad bytes are replaced, where the default handling would
  // throw.
  return nlohmann::json{{"paths", paths}, {"position", {{"x", x}, {"y", y}}}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void attach_file_drop(WebKitWebView* view,
                      std::function<void(const std::string& payload)> dropped) {
  auto* target = new DropTarget{std::move(dropped)};
  // The view owns the target, so it lives as long as the handler that uses it and is deleted with
  // the view.
  g_object_set_data_full(G_OBJECT(view), "vellumark-file-drop", target,
                         [](gpointer data) { delete static_cast<DropTarget*>(data); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), target);
}

}  // namespace vellumark::platform::gtk
