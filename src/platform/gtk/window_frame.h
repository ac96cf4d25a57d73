#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "context/generated_context.h"

namespace vellumark::platform::gtk {

// The configured window's colour behind the page, before and while it draws.
void paint_view_background(WebKitWebView* view, const context::WindowConfig& config);

// Gives a top-level window the configuration's name, title, size, limits, position and
// behaviour, and its background colour; `view` is the web view it will hold.
void configure_toplevel(GtkWindow* window, WebKitWebView* view,
                        const context::WindowConfig& config);

}  // namespace vellumark::platform::gtk
