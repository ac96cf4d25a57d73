/*
 * Builds the application's configuration as one value from literals and the build's version
 * macros, and renders its security policy as text. make_app_config fills the record from the two
 * window builders and the constants above it, and asset_security_policy later copies the policy,
 * adds script hashes and passes it to csp_text. Nothing here reads a file or the environment.
 */
#include "context/app_config.h"

#include <string_view>

namespace vellumark::context {
namespace {

// Used by both the policy's connect-src and the update endpoint, so a new host reaches the two
// together.
constexpr const char* kUpdateServer = "https://updates.vellumark.app";
// The inline script this hash admits is the empty script: no page carries an inline script,
// and an empty one can do nothing.
constexpr const char* kAdmittedInlineScript =
    "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
// The page's IPC channel is the web view's script message handler; the IPC origin stays in
// the policy so that a page written for the HTTP form of the channel keeps working.
constexpr const char* kIpcOrigin = "http://ipc.localhost";
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDFEQTc3NzI2MzdDQTZDMzUKUldRMWJNbzNKbmVu"
    "SGVac1QzQmtIZ200R3hkWDVGMlhlL3VyQ1JXb0hkbGdicXRXMkF5MzNweXEK";

// Starts hidden while the splash window starts visible. The maximum sizes stay unset, which leaves
// the shell's default in force.
WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.title = "Vellumark";
  window.width = 1440;
  window.height = 900;
  window.min_width = 1080;
  window.min_height = 680;
  window.center = false;
  window.resizable = true;
  window.visible = false;
  window.decorations = true;  // setup switches the native frame off at once
  window.always_on_top = false;
  window.skip_taskbar = false;
  window.background_color = {0x0b, 0x0d, 0x13, 255};
  return window;
}

WindowConfig splash_window() {
  WindowConfig window;
  window.label = "splashscreen";
  window.url = "splashscreen.html";
  window.title = "Vellumark";
  window.width = 460;
  window.height = 560;
  window.center = true;
  window.resizable = false;
  window.visible = true;
  window.decorations = false;
  window.always_on_top = true;
  window.skip_taskbar = true;
  window.background_color = {0x08, 0x0a, 0x13, 255};
  return window;
}

}  // namespace

// A linear search by exact label, null when none matches. The pointer refers into the windows
// vector, so it must not outlive this config or a change to that vector.
const WindowConfig* AppConfig::window(std::string_view label) const {
  for (const WindowConfig& candidate : windows) {
    if (candidate.label == label) return &candidate;
  }
  return nullptr;
}

AppConfig make_app_config() {
  AppConfig config;
  config.product_name = "Vellumark";
  config.version = VELLUMARK_CONTEXT_VERSION;
  config.version_parts = {VELLUMARK_CONTEXT_VERSION_MAJOR, VELLUMARK_CONTEXT_VERSION_MINOR,
                          VELLUMARK_CONTEXT_VERSION_PATCH};
  config.identifier = "com.vellumark.desktop";
  config.description = "A focused, local-first Git desktop client";
  config.package_name = "vellumark";
  config.authors = "The Vellumark developers";

  config.windows = {main_window(), splash_window()};

  config.content_security_policy = {
      {"default-src", {"'self'"}},
      {"base-uri", {"'none'"}},
      {"object-src", {"'none'"}},
      {"form-action", {"'none'"}},
      {"frame-src", {"'self'"}},
      {"img-src", {"'self'", "asset:", "data:", "blob:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'", kAdmittedInlineScript}},
      {"connect-src", {"'self'", "ipc:", kIpcOrigin, kUpdateServer}},
  };
  // Browsers ignore 'unsafe-inline' in a directive that also carries a hash, so a hash added to
  // style-src would block the inline styles it admits.
  config.unmodifiable_csp_directives = {"style-src"};

  config.dev_server_url = "http://localhost:1420/";
  config.frontend_dist = "../dist";
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"};

  // The double-brace placeholders stay in the text as they are; nothing here fills them in.
  config.update_endpoint = std::string(kUpdateServer) +
                           "/updates/latest.json?version={{current_version}}&platform={{target}}"
                           "&arch={{arch}}";
  config.update_public_key = kUpdatePublicKey;
  // Must come after the endpoint and the key are set, since it copies both. They are joined
  // without JSON escaping, so neither may hold a quote or a backslash.
  config.plugins_json = R"({"updater":{"endpoints":[")" + config.update_endpoint +
                        R"("],"pubkey":")" + config.update_public_key + R"("}})";
  return config;
}

// The separator goes before each directive but the first, so none trails: default-src and base-uri
// give "default-src 'self'; base-uri 'none'". An empty list gives empty text.
std::string csp_text(const std::vector<CspDirective>& directives) {
  std::string text;
  for (const CspDirective& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

}  // namespace vellumark::context
