#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vellumark::claude {

// The streams the permission server speaks MCP on: the process's own, or a test's pipes.
struct PermissionServerStreams {
  int input = 0;
  int output = 1;
};

// A new id for this server's connection: its bridge request ids are "mcp-<id>-<counter>".
std::expected<std::string, std::string> make_bridge_connection_id();

// The permission server, once its bridge port is known: connects to 127.0.0.1 at the port,
// authenticates with the token (VELLUMARK_PERMISSION_TOKEN), and serves MCP on the streams
// until Claude Code closes the input or the application closes the connection. Gives the line
// for standard error (no line feed) when it could not start, nothing otherwise; the process
// ends with status 0 either way. Every thread it started has ended when it returns.
std::optional<std::string> permission_prompt_helper_main(std::uint16_t port,
                                                         const std::optional<std::string>& token,
                                                         PermissionServerStreams streams = {});

}  // namespace vellumark::claude
