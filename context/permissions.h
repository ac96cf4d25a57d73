#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::context {

// One permission of a command group: the commands it allows and the ones it denies.
struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
};

// The permission vocabulary of one group of shell commands.
struct PermissionManifest {
  std::vector<std::string> default_set;  // "default", in its stored order
  std::map<std::string, Permission> permissions;
};

// Where a resolved permission applies: the calling window's label or web view's label must
// match a pattern, and with `local_only` the calling page must be one the application serves.
struct CommandGrant {
  bool local_only = true;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

// One permission of the application's capability: "group:identifier", where the identifier
// may name the group's default set.
struct CapabilityPermission {
  std::string manifest;
  std::string identifier;
};

struct Capability {
  std::vector<std::string> windows;
  bool local_only = true;
  std::vector<CapabilityPermission> permissions;
};

// What the shell consults on every "plugin:" call, keyed "plugin:{group}|{command}".
struct ResolvedPermissions {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
};

struct PermissionTable {
  std::map<std::string, PermissionManifest> manifests;  // by group name
  Capability capability;
  ResolvedPermissions resolved;
};

// The manifests, the one capability the application grants, and its resolution.
PermissionTable build_permission_table();

// Expands the capability through the manifests (sets within sets included).
ResolvedPermissions resolve_capability(const std::map<std::string, PermissionManifest>& manifests,
                                       const Capability& capability);

struct ShellCaller {
  std::string_view window_label;
  std::string_view webview_label;
  bool local_page = false;
};

// Admits a "plugin:" command for the caller, or refuses it with
// "Command {name} not allowed by ACL".
std::expected<void, std::string> admit_shell_command(const ResolvedPermissions& resolved,
                                                     std::string_view command,
                                                     const ShellCaller& caller);

inline constexpr std::string_view kShellCommandPrefix = "plugin:";

}  // namespace vellumark::context
