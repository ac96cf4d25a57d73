/*
 * Decides which "plugin:" shell commands a calling page may run. Tables of command names become
 * one manifest per group, each command giving an allow- and a deny- permission. The application's
 * capability is then expanded through those manifests into two maps keyed by full command name,
 * allowed and denied. Admission only looks a command up in these maps and compares the caller with
 * the grants found there, so a name that was never resolved is refused. The manifests must be
 * complete before the capability is resolved, because an unknown group or permission is skipped
 * without an error.
 */
#include "context/permissions.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace vellumark::context {
namespace {

// One row of the command tables, turned into a manifest by manifest_for. A default command should
// also appear in `commands`: otherwise its allow- name matches no permission, holds no colon to
// split at, and is dropped silently during resolution.
struct GroupCommands {
  const char* group;
  std::vector<std::string> commands;
  std::vector<std::string> default_commands;  // their allow- permissions form the default set
};

// Permission identifiers use hyphens while commands keep their underscores, so "set_theme" is
// granted by "allow-set-theme". The argument is taken by value and edited in place, leaving the
// caller's command name intact.
std::string hyphenated(std::string name) {
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// The core:window commands: the 33 the application is granted and the 46 that stay refused.
std::vector<std::string> window_commands() {
  // Spelling matters here: each name becomes part of a permission identifier and, unhyphenated, of
  // the key matched at admission. Listing a command only makes it grantable; it stays refused
  // until the default set or the capability names its allow- permission.
  return {"activity_name",
          "available_monitors",
          "center",
          "close",
          "create",
          "current_monitor",
          "cursor_position",
          "destroy",
          "get_all_windows",
          "hide",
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
          "maximize",
          "minimize",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "request_user_attention",
          "scale_factor",
          "scene_identifier",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_fullscreen_on_monitor",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "theme",
          "title",
          "toggle_maximize",
          "unmaximize",
          "unminimize"};
}

std::vector<GroupCommands> group_commands() {
  // This list serves as both the full set and the default set of "core:menu", so a name added here
  // is granted at once through "core:menu:default".
  std::vector<std::string> menu = {"new",
                                   "append",
                                   "prepend",
                                   "insert",
                                   "remove",
                                   "remove_at",
                                   "items",
                                   "get",
                                   "popup",
                                   "create_default",
                                   "set_as_app_menu",
                                   "set_as_window_menu",
                                   "text",
                                   "set_text",
                                   "is_enabled",
                                   "set_enabled",
                                   "set_accelerator",
                                   "set_as_windows_menu_for_nsapp",
                                   "set_as_help_menu_for_nsapp",
                                   "is_checked",
                                   "set_checked",
                                   "set_icon"};
  // Shared in the same way by "core:tray": every command listed is also a default one.
  std::vector<std::string> tray = {"new",
                                   "get_by_id",
                                   "remove_by_id",
                                   "set_icon",
                                   "set_menu",
                                   "set_tooltip",
                                   "set_title",
                                   "set_visible",
                                   "set_temp_dir_path",
                                   "set_icon_as_template",
                                   "set_icon_with_as_template",
                                   "set_show_menu_on_left_click"};
  // Each row holds the group name, every command it knows, then the commands its "default" grants.
  // The order of the third list is kept in the manifest but does not change what gets resolved.
  return {
      {"core:app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon", "exit",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "supports_multiple_windows", "shell_version", "version"},
       {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"}},
      {"core:event",
       {"emit", "emit_to", "listen", "unlisten"},
       {"listen", "unlisten", "emit", "emit_to"}},
      {"core:image",
       {"from_bytes", "from_path", "new", "rgba", "size"},
       {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"core:menu", menu, menu},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
        "is_absolute"}},
      {"core:resources", {"close"}, {"close"}},
      {"core:tray", tray, tray},
      {"core:webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
        "webview_show", "webview_size"},
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"core:window", window_commands(), {"get_all_windows",    "scale_factor",
                                          "inner_position",     "outer_position",
                                          "inner_size",         "outer_size",
                                          "is_fullscreen",      "is_minimized",
                                          "is_maximized",       "is_focused",
                                          "is_decorated",       "is_resizable",
                                          "is_maximizable",     "is_minimizable",
                                          "is_closable",        "is_visible",
                                          "is_enabled",         "title",
                                          "current_monitor",    "primary_monitor",
                                          "monitor_from_point", "available_monitors",
                                          "cursor_position",    "theme",
                                          "is_always_on_top",   "activity_name",
                                          "scene_identifier",   "internal_toggle_maximize"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}, {"message", "save", "open"}},
      {"process", {"exit", "restart"}, {"exit", "restart"}},
      // "server" answers the update server's origin, where the page sends reports and
      // feedback: the one command this program adds to the updater's set.
      {"updater",
       {"check", "download", "download_and_install", "install", "server"},
       {"check", "download", "install", "download_and_install", "server"}},
  };
}

// Builds both permissions for every command, whether or not the capability uses them, so that a
// capability can name any of them later.
PermissionManifest manifest_for(const GroupCommands& group) {
  PermissionManifest manifest;
  // The string_view makes this a comparison of text; comparing the const char* with a literal
  // would compare addresses.
  bool dialog = std::string_view(group.group) == "dialog";
  for (const std::string& command : group.commands) {
    // The dialog service's ask and confirm boxes are its message command.
    std::string governed =
        dialog && (command == "ask" || command == "confirm") ? "message" : command;
    // The identifier comes from the listed command and not from the governed one. "allow-ask"
    // therefore exists as its own permission, yet it grants "message", and no key for "ask" itself
    // is ever produced.
    std::string allow = "allow-" + hyphenated(command);
    std::string deny = "deny-" + hyphenated(command);
    // The map key repeats the permission's identifier, which lets resolve_permission look it up by
    // the name a capability or default set uses.
    manifest.permissions[allow] = Permission{allow, {governed}, {}};
    manifest.permissions[deny] = Permission{deny, {}, {governed}};
  }
  // Only allow- names enter the default set, in the order of the table row.
  for (const std::string& command : group.default_commands) {
    manifest.default_set.push_back("allow-" + hyphenated(command));
  }
  return manifest;
}

// "plugin:" + the group without "core:" + "|" + the command.
std::string command_key(std::string_view group, std::string_view command) {
  // Drops the five characters of "core:", so "core:window" with "close" gives
  // "plugin:window|close", while "dialog" with "open" gives "plugin:dialog|open". The result must
  // match the command text passed to admit_shell_command exactly.
  if (group.starts_with("core:")) group.remove_prefix(5);
  return fmt::format("{}{}|{}", kShellCommandPrefix, group, command);
}

// Adds the commands of one permission to `resolved`, or recurses through the members when the
// identifier is "default". Every command reached receives the same grant, the one made from the
// capability.
void resolve_permission(const std::map<std::string, PermissionManifest>& manifests,
                        const std::string& group, const std::string& identifier,
                        const CommandGrant& grant, ResolvedPermissions& resolved,
                        std::set<std::string>& visiting) {
  std::string reference = group + ":" + identifier;
  // References are never removed from the set, so each is expanded at most once per capability.
  // This ends the recursion if sets refer to each other and skips permissions named both directly
  // and by a default set.
  if (!visiting.insert(reference).second) return;
  auto manifest = manifests.find(group);
  // An unknown group adds nothing, so its commands end up refused and no error is reported.
  if (manifest == manifests.end()) return;
  // "default" is tested before the permission lookup, which makes it a reserved identifier in
  // every group.
  if (identifier == "default") {
    for (const std::string& member : manifest->second.default_set) {
      // A set member is either a permission of this group or "group:identifier" of another.
      if (manifest->second.permissions.contains(member)) {
        resolve_permission(manifests, group, member, grant, resolved, visiting);
        continue;
      }
      // Splits at the last colon because group names may hold one themselves: "core:path:default"
      // becomes group "core:path" and identifier "default".
      std::size_t split = member.rfind(':');
      if (split == std::string::npos) continue;
      resolve_permission(manifests, member.substr(0, split), member.substr(split + 1), grant,
                         resolved, visiting);
    }
    return;
  }
  auto permission = manifest->second.permissions.find(identifier);
  if (permission == manifest->second.permissions.end()) return;
  for (const std::string& command : permission->second.commands_allowed) {
    auto& grants = resolved.allowed[command_key(group, command)];
    // One grant per command is enough, since all grants within a single resolution are equal. Two
    // permissions can reach the same key, as "allow-ask" and "allow-message" both do.
    if (grants.empty()) grants.push_back(grant);
  }
  for (const std::string& command : permission->second.commands_denied) {
    auto& grants = resolved.denied[command_key(group, command)];
    if (grants.empty()) grants.push_back(grant);
  }
}

// The page condition must hold together with at least one label match; the window and web view
// lists are alternatives. Labels are compared as whole strings, and an empty list matches no
// caller.
bool grant_applies(const CommandGrant& grant, const ShellCaller& caller) {
  if (grant.local_only && !caller.local_page) return false;
  bool window = std::find(grant.windows.begin(), grant.windows.end(), caller.window_label) !=
                grant.windows.end();
  bool webview = std::find(grant.webviews.begin(), grant.webviews.end(), caller.webview_label) !=
                 grant.webviews.end();
  return window || webview;
}

bool any_grant_applies(const std::map<std::string, std::vector<CommandGrant>>& table,
                       std::string_view command, const ShellCaller& caller) {
  // The map's default ordering has no lookup by string_view, hence the temporary string.
  auto entry = table.find(std::string(command));
  if (entry == table.end()) return false;
  return std::any_of(entry->second.begin(), entry->second.end(),
                     [&](const CommandGrant& grant) { return grant_applies(grant, caller); });
}

}  // namespace

ResolvedPermissions resolve_capability(const std::map<std::string, PermissionManifest>& manifests,
                                       const Capability& capability) {
  ResolvedPermissions resolved;
  // The web view list is left empty, so these grants can match only through the window label.
  CommandGrant grant{capability.local_only, capability.windows, {}};
  std::set<std::string> visiting;
  for (const CapabilityPermission& permission : capability.permissions) {
    resolve_permission(manifests, permission.manifest, permission.identifier, grant, resolved,
                       visiting);
  }
  // A command both allowed and denied by the same capability stays denied only; none is here.
  return resolved;
}

PermissionTable build_permission_table() {
  PermissionTable table;
  for (const GroupCommands& group : group_commands()) {
    table.manifests[group.group] = manifest_for(group);
  }
  // "core" has no commands of its own, only the default sets of other groups, so its members all
  // take the "group:identifier" path in resolve_permission.
  table.manifests["core"].default_set = {
      "core:path:default",      "core:event:default", "core:window:default",
      "core:webview:default",   "core:app:default",   "core:image:default",
      "core:resources:default", "core:menu:default",  "core:tray:default"};

  table.capability.windows = {"main"};
  table.capability.local_only = true;
  // Default sets come first and single permissions widen them: the five "core:window" entries join
  // that group's 28 defaults to make 33. "dialog" is granted without its default set, so "message"
  // stays refused.
  table.capability.permissions = {
      {"core", "default"},
      {"core:webview", "allow-print"},
      {"core:window", "allow-close"},
      {"core:window", "allow-minimize"},
      {"core:window", "allow-toggle-maximize"},
      {"core:window", "allow-start-dragging"},
      {"core:window", "allow-set-theme"},
      {"dialog", "allow-open"},
      {"dialog", "allow-save"},
      {"process", "default"},
      {"updater", "default"},
  };
  // Has to follow the manifests and the capability, as it reads both and keeps a finished result
  // that later changes to them would not update.
  table.resolved = resolve_capability(table.manifests, table.capability);
  return table;
}

std::expected<void, std::string> admit_shell_command(const ResolvedPermissions& resolved,
                                                     std::string_view command,
                                                     const ShellCaller& caller) {
  // A matching denial wins over any allowance. A command in neither map fails the second test, so
  // refusal is the outcome unless a grant says otherwise.
  if (!any_grant_applies(resolved.denied, command, caller) &&
      any_grant_applies(resolved.allowed, command, caller)) {
    return {};
  }
  return std::unexpected(fmt::format("Command {} not allowed by ACL", command));
}

}  // namespace vellumark::context
