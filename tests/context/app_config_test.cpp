/*
 * Pins the values that make_app_config builds: the two windows, the product identity, the content
 * security policy and the updater settings. The tests read windows and policy directives by
 * position, so their order is part of what is fixed. Several checks tie one part of the
 * configuration to another, such as the update address to the policy's connect sources, so related
 * values have to be changed together.
 */
#include "context/app_config.h"

#include <gtest/gtest.h>

namespace vellumark::context {
namespace {

TEST(AppConfig, WindowsAreMainThenTheSplashScreen) {
  AppConfig config = make_app_config();
  ASSERT_EQ(config.windows.size(), 2u);
  const WindowConfig& main = config.windows[0];
  const WindowConfig& splash = config.windows[1];

  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Vellumark");
  EXPECT_EQ(main.width, 1440);
  EXPECT_EQ(main.height, 900);
  EXPECT_EQ(main.min_width, 1080);
  EXPECT_EQ(main.min_height, 680);
  EXPECT_FALSE(main.max_width.has_value());
  EXPECT_FALSE(main.max_height.has_value());
  // The main window starts hidden while the splash screen starts visible, centred and on top, so
  // the splash screen is what shows first.
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.center);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.decorations);
  EXPECT_FALSE(main.always_on_top);
  EXPECT_FALSE(main.skip_taskbar);
  EXPECT_EQ(main.background_color.red, 0x0b);
  EXPECT_EQ(main.background_color.green, 0x0d);
  EXPECT_EQ(main.background_color.blue, 0x13);

  EXPECT_EQ(splash.label, "splashscreen");
  EXPECT_EQ(splash.url, "splashscreen.html");
  EXPECT_EQ(splash.width, 460);
  EXPECT_EQ(splash.height, 560);
  EXPECT_FALSE(splash.min_width.has_value());
  EXPECT_TRUE(splash.visible);
  EXPECT_TRUE(splash.center);
  EXPECT_FALSE(splash.resizable);
  EXPECT_FALSE(splash.decorations);
  EXPECT_TRUE(splash.always_on_top);
  EXPECT_TRUE(splash.skip_taskbar);
  EXPECT_EQ(splash.background_color.red, 0x08);
  EXPECT_EQ(splash.background_color.green, 0x0a);
  EXPECT_EQ(splash.background_color.blue, 0x13);

  // The lookup returns a pointer to the element inside config.windows, not to a copy, so it is
  // valid only as long as that vector is. Labels match by case, and an unknown label gives
  // nullptr.
  EXPECT_EQ(config.window("splashscreen"), &config.windows[1]);
  EXPECT_EQ(config.window("Main"), nullptr);
}

TEST(AppConfig, IdentityAndVersion) {
  AppConfig config = make_app_config();
  EXPECT_EQ(config.product_name, "Vellumark");
  EXPECT_EQ(config.version, "1.1.3");
  // The version exists both as text and as three numbers; a new release has to change both.
  EXPECT_EQ(config.version_parts.major, 1u);
  EXPECT_EQ(config.version_parts.minor, 1u);
  EXPECT_EQ(config.version_parts.patch, 3u);
  EXPECT_EQ(config.identifier, "com.vellumark.desktop");
  EXPECT_EQ(config.description, "A focused, local-first Git desktop client");
}

TEST(AppConfig, PolicyStartsWithTheFixedDirectivesThenScriptAndConnect) {
  AppConfig config = make_app_config();
  std::string policy = csp_text(config.content_security_policy);
  EXPECT_TRUE(policy.starts_with(
      "default-src 'self'; base-uri 'none'; object-src 'none'; form-action 'none'; frame-src "
      "'self'; img-src 'self' asset: data: blob:; style-src 'self' 'unsafe-inline'; script-src "
      "'self' 'sha256-"))
      << policy;
  // Seven fixed directives come first, default-src to style-src, so script-src is at index 7 and
  // connect-src at index 8.
  ASSERT_EQ(config.content_security_policy.size(), 9u);
  const CspDirective& script = config.content_security_policy[7];
  ASSERT_EQ(script.sources.size(), 2u);
  // A hash source is "'sha256-" + 44 base64 characters + "'".
  EXPECT_EQ(script.sources[1].size(), 8u + 44u + 1u);
  const CspDirective& connect = config.content_security_policy[8];
  EXPECT_EQ(connect.name, "connect-src");
  ASSERT_EQ(connect.sources.size(), 4u);
  EXPECT_EQ(connect.sources[0], "'self'");
  EXPECT_EQ(connect.sources[1], "ipc:");
  EXPECT_TRUE(connect.sources[2].starts_with("http://"));
  EXPECT_TRUE(connect.sources[3].starts_with("https://"));
  // style-src is kept apart as a directive that must not be modified; its 'unsafe-inline' would be
  // ignored by browsers if a hash or nonce were added beside it.
  EXPECT_EQ(config.unmodifiable_csp_directives, std::vector<std::string>{"style-src"});
}

TEST(AppConfig, UpdaterSettings) {
  AppConfig config = make_app_config();
  // The double-brace placeholders are still unfilled in the configuration.
  EXPECT_TRUE(config.update_endpoint.ends_with(
      "/updates/latest.json?version={{current_version}}&platform={{target}}&arch={{arch}}"));
  // The update address must begin with the last connect-src source, so changing the host in only
  // one of the two places fails here.
  EXPECT_TRUE(config.update_endpoint.starts_with(config.content_security_policy[8].sources[3]));
  EXPECT_EQ(config.update_public_key.size(), 152u);
  // The plugin settings are JSON text with the address written out in it, as the single entry of
  // the endpoints list.
  EXPECT_NE(config.plugins_json.find("\"endpoints\":[\"" + config.update_endpoint + "\"]"),
            std::string::npos);
  EXPECT_EQ(config.icons.size(), 5u);
}

}  // namespace
}  // namespace vellumark::context
