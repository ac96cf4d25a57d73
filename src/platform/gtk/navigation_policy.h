#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

namespace vellumark::platform::gtk {

// Lets the view navigate only within the application's own origin. A link to anywhere else
// that the user followed opens through `open_elsewhere` (the desktop's launcher); every other
// navigation and every new window is refused.
void attach_navigation_policy(WebKitWebView* view,
                              std::function<void(std::string_view uri)> open_elsewhere);

// Whether a refused address may be handed to the desktop's launcher.
bool opens_elsewhere(std::string_view uri);

}  // namespace vellumark::platform::gtk
