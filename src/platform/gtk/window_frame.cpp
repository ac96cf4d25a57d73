/*
 * Turns a window configuration into GTK state in two separate steps: configure_toplevel sets the
 * name, title, sizes, behaviour flags and a CSS background on the top-level window, and
 * paint_view_background colours the web view. Both take the same background_color, but through
 * different converters, because GdkRGBA and CSS scale their channels differently. Neither puts the
 * view into the window or shows anything.
 */
#include "platform/gtk/window_frame.h"

#include <string>

#include <fmt/format.h>

namespace vellumark::platform::gtk {
namespace {

// GdkRGBA channels run from 0 to 1, so a channel of 51 becomes 0.2.
GdkRGBA to_gdk(const context::Rgba& color) {
  return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

// CSS takes red, green and blue as 0-255 but alpha as 0 to 1, so only alpha is divided: 255, 0, 0,
// 51 gives rgba(255,0,0,0.2).
std::string css_color(const context::Rgba& color) {
  return fmt::format("rgba({},{},{},{})", color.red, color.green, color.blue, color.alpha / 255.0);
}

void set_size_limits(GtkWindow* window, const context::WindowConfig& config) {
  if (!config.min_width && !config.min_height && !config.max_width && !config.max_height) return;
  GdkGeometry geometry{};
  int hints = 0;
  // The hint covers width and height together, so a side that was not configured gets 0, which
  // limits nothing.
  if (config.min_width || config.min_height) {
    geometry.min_width = static_cast<int>(config.min_width.value_or(0));
    geometry.min_height = static_cast<int>(config.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  // Same for the maximum, with 32767 as the open side: only max_width 800 gives a limit of 800 by
  // 32767.
  if (config.max_width || config.max_height) {
    geometry.max_width = static_cast<int>(config.max_width.value_or(G_MAXINT16));
    geometry.max_height = static_cast<int>(config.max_height.value_or(G_MAXINT16));
    hints |= GDK_HINT_MAX_SIZE;
  }
  // Both limits go in one call, since a later call would replace the hints of an earlier one.
  gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// The window's own background, by its widget name, under the page.
void paint_window_background(GtkWidget* window, const context::WindowConfig& config) {
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = fmt::format("#{} {{ background-color: {}; }}", config.label,
                                 css_color(config.background_color));
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  // The provider is added to this widget's own style context, so the rule does not reach its
  // children. The selector matches the widget name, which configure_toplevel sets to the same
  // label.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference, so ours can go.
  g_object_unref(css);
}

}  // namespace

void paint_view_background(WebKitWebView* view, const context::WindowConfig& config) {
  GdkRGBA background = to_gdk(config.background_color);
  webkit_web_view_set_background_color(view, &background);
}

void configure_toplevel(GtkWindow* window, WebKitWebView* view,
                        const context::WindowConfig& config) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_set_name(widget, config.label.c_str());
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_role(window, config.label.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width),
                              static_cast<int>(config.height));
  if (!config.resizable) {
    // A window that cannot be resized takes its child's requested size.
    gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(config.width),
                                static_cast<int>(config.height));
  }
  gtk_window_set_resizable(window, config.resizable);
  set_size_limits(window, config);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, config.skip_taskbar);
  gtk_window_set_accept_focus(window, config.focus);
  gtk_window_set_deletable(window, config.closable);
  paint_window_background(widget, config);
}

}  // namespace vellumark::platform::gtk
