#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "context/generated_context.h"

namespace vellumark::platform::gtk {

// Serves the embedded interface under "vellumark://localhost": one brotli decode per request,
// the file's Content-Type, and the page's Content-Security-Policy on pages. The scheme is
// registered as secure, local and CORS-enabled.
void register_asset_scheme(WebKitWebContext* web_context, const context::GeneratedContext& context,
                           std::function<void(std::string_view)> log);

}  // namespace vellumark::platform::gtk
