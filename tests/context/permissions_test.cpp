/*
 * Checks the table that decides which shell commands a window may call. Manifests name allow and
 * deny permissions for each group, a capability picks from them, and resolving it gives the
 * allowed and denied commands that admit_shell_command consults. The tests follow these stages in
 * order, from the manifests through the resolved list to single decisions. The counts and the full
 * command list are written out, so granting or removing a command has to be a deliberate change
 * here too.
 */
#include "context/permissions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace vellumark::context {
namespace {

// Builds the table on first use and shares it among the tests. It is const, so a test that needs
// another capability changes a copy.
const PermissionTable& table() {
  static const PermissionTable built = build_permission_table();
  return built;
}

TEST(Permissions, ThirteenManifestsWith177AllowDenyPairs) {
  std::vector<std::string> groups;
  std::size_t permissions = 0;
  for (const auto& [group, manifest] : table().manifests) {
    groups.push_back(group);
    permissions += manifest.permissions.size();
  }
  EXPECT_EQ(groups,
            (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                      "core:path", "core:resources", "core:tray", "core:webview",
                                      "core:window", "dialog", "process", "updater"}));
  // Each command pair has an allow and a deny entry: 2 * 177 = 354.
  EXPECT_EQ(permissions, 354u);
  // "core" has no permissions of its own; it only has a default set, with as many entries as there
  // are "core:" groups.
  EXPECT_TRUE(table().manifests.at("core").permissions.empty());
  EXPECT_EQ(table().manifests.at("core").default_set.size(), 9u);
}

TEST(Permissions, NamesFollowTheCommandWithHyphens) {
  const PermissionManifest& window = table().manifests.at("core:window");
  // The permission's name has hyphens where the command has underscores: start_dragging gives
  // allow-start-dragging and deny-start-dragging, and each fills only its own list.
  const Permission& allow = window.permissions.at("allow-start-dragging");
  EXPECT_EQ(allow.commands_allowed, std::vector<std::string>{"start_dragging"});
  EXPECT_TRUE(allow.commands_denied.empty());
  const Permission& deny = window.permissions.at("deny-start-dragging");
  EXPECT_EQ(deny.commands_denied, std::vector<std::string>{"start_dragging"});
  // The dialog's ask and confirm govern its message command.
  const PermissionManifest& dialog = table().manifests.at("dialog");
  EXPECT_EQ(dialog.permissions.at("allow-ask").commands_allowed,
            std::vector<std::string>{"message"});
  EXPECT_EQ(dialog.permissions.at("deny-confirm").commands_denied,
            std::vector<std::string>{"message"});
  // The dialog's default set includes allow-message, but the resolved table checked below grants
  // only open and save, so the default set does not show what the program really allows.
  EXPECT_EQ(dialog.default_set,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
}

TEST(Permissions, ResolvedTableAllowsExactly107CommandsForMainOnly) {
  // The groups stand here without "core:", because the resolved keys leave that prefix out:
  // "core:window" becomes "plugin:window|close".
  const std::map<std::string, std::vector<std::string>> expected = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "shell_version", "supports_multiple_windows", "version"}},
      {"dialog", {"open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install", "server"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "print", "webview_position",
        "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_theme",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize"}},
  };
  std::set<std::string> keys;
  for (const auto& [group, commands] : expected) {
    for (const std::string& command : commands)
      keys.insert(fmt::format("plugin:{}|{}", group, command));
  }
  // Guards the list above: a command entered twice would vanish in the set and bring the count
  // below 107.
  ASSERT_EQ(keys.size(), 107u);

  std::set<std::string> resolved;
  for (const auto& [key, grants] : table().resolved.allowed) {
    resolved.insert(key);
    // Each command has a single grant, limited to local pages in the window "main". The empty
    // webview list means that the grant names no webview of its own.
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_TRUE(grants[0].local_only);
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webviews.empty());
  }
  // Comparing the sets in full catches a command granted by accident as well as one that was lost.
  EXPECT_EQ(resolved, keys);
  EXPECT_TRUE(table().resolved.denied.empty());
}

TEST(Permissions, AdmissionOfShellCommands) {
  struct Case {
    const char* command;
    ShellCaller caller;
    bool admitted;
  };
  // The third caller field tells whether the page is a local one. A command is admitted only if
  // its key is in the resolved table, the window is "main" and the page is local; each refused row
  // breaks at least one of these. For example, plugin:window|show has no grant, and
  // plugin:app|version has one that does not cover the splash screen.
  const Case cases[] = {
      {"plugin:window|show", {"main", "main", true}, false},
      {"plugin:window|start_dragging", {"main", "main", true}, true},
      {"plugin:window|start_dragging", {"splashscreen", "splashscreen", true}, false},
      {"plugin:app|version", {"splashscreen", "splashscreen", true}, false},
      {"plugin:dialog|message", {"main", "main", true}, false},
      {"plugin:dialog|open", {"main", "main", true}, true},
      {"plugin:webview|print", {"main", "main", true}, true},
      {"plugin:webview|print", {"main", "main", false}, false},  // a page that is not ours
      {"plugin:window|toggle_maximize", {"main", "main", true}, true},
      {"plugin:core:window|close", {"main", "main", true}, false},  // the key has no "core:"
      {"plugin:window|set_focus", {"main", "main", true}, false},
      {"plugin:nothing|here", {"main", "main", true}, false},
      {"plugin:process|restart", {"Main", "Main", true}, false},  // labels match exactly
  };
  for (const Case& c : cases) {
    auto admitted = admit_shell_command(table().resolved, c.command, c.caller);
    EXPECT_EQ(admitted.has_value(), c.admitted) << c.command << " from " << c.caller.window_label;
    // The refusal text is the same for an unknown command, one that is not granted and a wrong
    // window, so it does not tell the caller which rule failed.
    if (!admitted) {
      EXPECT_EQ(admitted.error(), std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

TEST(Permissions, ADeniedEntryRefusesAnAllowedCommand) {
  // Works on a copy, as the table is shared with the other tests.
  Capability capability = table().capability;
  // The capability already grants minimize, so the command now has both an allow and a deny entry,
  // and the deny must win.
  capability.permissions.push_back({"core:window", "deny-minimize"});
  ResolvedPermissions resolved = resolve_capability(table().manifests, capability);
  EXPECT_FALSE(admit_shell_command(resolved, "plugin:window|minimize", {"main", "main", true}));
  // The denial touches only its own command; another command of the same group stays allowed.
  EXPECT_TRUE(admit_shell_command(resolved, "plugin:window|close", {"main", "main", true}));
}

}  // namespace
}  // namespace vellumark::context
