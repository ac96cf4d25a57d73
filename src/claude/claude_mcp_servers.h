#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "claude/claude_session_registry.h"
#include "claude/permission_bridge_config.h"
#include "records/record_fields.h"

namespace vellumark::claude {

// The most servers one listing may hold.
inline constexpr std::size_t kMostListedMcpServers = 1'000;

// One MCP server of a running session and its connection state: "pending", "connected",
// "needs-auth", "failed" or "disabled".
struct McpServerStatus {
  std::string name;
  std::string status;

  friend bool operator==(const McpServerStatus&, const McpServerStatus&) = default;
};

constexpr auto record_description(records::Tag<McpServerStatus>) {
  return records::describe<McpServerStatus>("McpServerStatus",
                                            records::field("name", &McpServerStatus::name),
                                            records::field("status", &McpServerStatus::status));
}

// Asks the session's Claude Code for its MCP servers ("mcp_status") and checks the answer
// whole: the servers in Claude Code's order without the permission server, or the first fault
// of the answer. Leaves capability evidence of the listing once an answer has come.
std::expected<std::vector<McpServerStatus>, std::string> query_claude_mcp_status(
    ClaudeSessionRegistry& registry, std::string_view session_id);

// Checks the answer to "mcp_status" (the reply's result object), in Claude Code's order.
std::expected<std::vector<McpServerStatus>, std::string> read_mcp_server_list(
    const nlohmann::ordered_json& answer);

// Enables, disables or reconnects one listed server ("enable", "disable", "reconnect"). The
// permission server and unknown actions are refused before anything is sent; a server that is
// not in a fresh listing is refused too. The answer is not read: the next listing shows it.
std::expected<void, std::string> manage_claude_mcp_server_action(ClaudeSessionRegistry& registry,
                                                                 std::string_view session_id,
                                                                 std::string_view name,
                                                                 std::string_view action);

}  // namespace vellumark::claude
