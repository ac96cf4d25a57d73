#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::context {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

// One window of the configuration. Sizes are logical pixels; an absent limit leaves the
// shell's default in force.
struct WindowConfig {
  std::string label;
  std::string url;  // an application page
  std::string title;
  double width = 0;
  double height = 0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focus = true;
  bool shadow = true;
  bool drag_drop_enabled = true;
  Rgba background_color;
};

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// The one constant record of the application: identity, windows, the pages' security policy,
// build settings and the update service's settings. Nothing of it is read at run time.
struct AppConfig {
  std::string product_name;
  std::string version;
  SemanticVersion version_parts;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::string authors;

  std::vector<WindowConfig> windows;  // "main" first, then "splashscreen"

  std::vector<CspDirective> content_security_policy;
  // Directives the asset server never adds hashes to.
  std::vector<std::string> unmodifiable_csp_directives;

  std::string dev_server_url;
  std::string frontend_dist;
  std::vector<std::string> icons;

  std::string update_endpoint;
  std::string update_public_key;  // base64 of a two-line public-key file
  // The certificate authorities the update server is checked against: empty for the system's
  // (always in the shipped program; the test build names its own).
  std::string update_ca_file;
  std::string plugins_json;  // {"updater":{"endpoints":[...],"pubkey":"..."}}

  const WindowConfig* window(std::string_view label) const;
};

AppConfig make_app_config();

// Directives joined by "; ", each "name source source ...".
std::string csp_text(const std::vector<CspDirective>& directives);

// The origin under which the shell serves the application's own pages.
inline constexpr const char* kAppOrigin = "vellumark://localhost";

}  // namespace vellumark::context
