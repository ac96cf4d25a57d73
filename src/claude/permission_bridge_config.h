#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellumark::claude {

// The name under which Claude Code knows the permission server every session carries: never
// listed among a session's MCP servers, never changed from there.
inline constexpr std::string_view kPermissionServerName = "vellumark_permission";

// "vellumark-claude-permission-<session id>.json". The token stays out of the name: Claude
// Code's command line, which carries the path, is readable by every local account.
std::string permission_bridge_config_name(std::string_view session_id);

// The MCP configuration that starts `program` as the permission server of the bridge on
// `port`: compact JSON, members in ascending byte order, no final line feed. Fails when the
// program's path is not UTF-8 and so cannot be JSON text.
std::expected<std::string, std::string> permission_bridge_config_text(
    const std::filesystem::path& program, std::uint16_t port, std::string_view session_id,
    std::string_view token);

// Creates the file (new, 0600, never through a symbolic link) in the private folder and writes
// the text; the errors carry the step's message.
std::expected<std::filesystem::path, std::string> write_permission_bridge_config(
    const std::filesystem::path& folder, std::string_view name, std::string_view text);

}  // namespace vellumark::claude
